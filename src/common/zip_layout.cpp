#include "common/zip_layout.h"

#include <algorithm>
#include <set>

#include "common/ascii_text.h"
#include "common/shown_text.h"

namespace vorx {

namespace {

// The name's parts between slashes (a backslash counts as one: zips made on DOS and Windows
// use it).
std::vector<std::string> parts_of(const std::string& name) {
    std::vector<std::string> parts(1);
    for (char c : name) {
        if (c == '/' || c == '\\')
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

// The name with each backslash as a slash and the letters in lower case: what tells two names
// apart for DOS and for an extraction alike.
std::string twin_key(const std::string& name) {
    std::string key = ascii_lower(name);
    std::replace(key.begin(), key.end(), '\\', '/');
    return std::string(trim_end(key, "/"));
}

bool leads_outside(const std::string& name) {
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
    if (name.size() >= 2 && name[1] == ':') return true;  // a drive
    for (const std::string& p : parts_of(name))
        if (p == "..") return true;
    return false;
}

}  // namespace

ZipMagazine magazine_in_zip(const std::vector<ZipName>& names) {
    ZipMagazine found;
    struct File {
        std::vector<std::string> parts;
        uint64_t index;
    };
    std::vector<File> all;
    std::set<std::string> seen;
    for (const ZipName& n : names) {
        if (leads_outside(n.name)) {
            found.error = "holds " + quoted_text(n.name) + ", a name outside the zip";
            return found;
        }
        if (!seen.insert(twin_key(n.name)).second) {
            found.error = "holds the name " + quoted_text(n.name) + " twice";
            return found;
        }
        if (n.name.empty() || n.name.back() == '/' || n.name.back() == '\\') continue;  // a folder, or no name
        all.push_back({parts_of(n.name), n.index});
    }
    bool at_root = false;
    std::vector<std::string> folders;
    for (const File& f : all) {
        if (ascii_lower(f.parts.back()) != "vorx.avd") continue;
        if (f.parts.size() == 1)
            at_root = true;
        else if (f.parts.size() == 2)
            folders.push_back(f.parts[0]);
    }
    if (!at_root && folders.size() > 1) {
        found.error =
            "holds vorx.AVD in more than one folder (" + quoted_text(folders[0]) + ", " + quoted_text(folders[1]) + ")";
        return found;
    }
    if (!at_root && folders.size() == 1) found.folder = folders[0];
    for (const File& f : all) {
        const bool here =
            found.folder.empty() ? f.parts.size() == 1 : f.parts.size() == 2 && f.parts[0] == found.folder;
        if (here) found.files.push_back({f.parts.back(), f.index});
    }
    return found;
}

}  // namespace vorx
