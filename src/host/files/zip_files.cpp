#include "host/files/zip_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <set>

namespace host {

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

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

bool leads_outside(const std::string& name) {
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
    if (name.size() >= 2 && name[1] == ':') return true;  // a drive
    for (const std::string& p : parts_of(name))
        if (p == "..") return true;
    return false;
}

}  // namespace

bool is_zip_name(const std::string& path) { return path.size() > 4 && lower(path.substr(path.size() - 4)) == ".zip"; }

std::shared_ptr<ZipFiles> ZipFiles::open(const std::string& path, std::string& error) {
    // Never waits on what stands under the name (a pipe), and takes only a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot be opened";
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "is not a file";
        return nullptr;
    }
    int zip_error = 0;
    ::zip* z = zip_fdopen(fd, ZIP_RDONLY, &zip_error);
    if (!z) {
        ::close(fd);
        zip_error_t e;
        zip_error_init_with_code(&e, zip_error);
        error = std::string("is not a zip that can be read (") + zip_error_strerror(&e) + ")";
        zip_error_fini(&e);
        return nullptr;
    }
    std::shared_ptr<ZipFiles> files(new ZipFiles);
    files->zip_ = z;

    // Every name is checked, whatever folder it stands in.
    struct File {
        std::vector<std::string> parts;
        uint64_t index;
    };
    std::vector<File> all;
    std::set<std::string> seen;
    const zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!raw) continue;
        const std::string name = raw;
        if (leads_outside(name)) {
            error = "holds '" + name + "', a name outside the zip";
            return nullptr;
        }
        std::string key = lower(name);
        while (!key.empty() && (key.back() == '/' || key.back() == '\\')) key.pop_back();
        if (!seen.insert(key).second) {
            error = "holds the name '" + name + "' twice";
            return nullptr;
        }
        if (name.back() == '/' || name.back() == '\\') continue;  // a folder
        all.push_back({parts_of(name), uint64_t(i)});
    }

    // The magazine stands at the root, or in the one folder that holds vorx.AVD.
    std::string folder;
    bool at_root = false;
    std::vector<std::string> folders;
    for (const File& f : all) {
        if (lower(f.parts.back()) != "vorx.avd") continue;
        if (f.parts.size() == 1)
            at_root = true;
        else if (f.parts.size() == 2)
            folders.push_back(f.parts[0]);
    }
    if (!at_root && folders.size() > 1) {
        error = "holds vorx.AVD in more than one folder ('" + folders[0] + "', '" + folders[1] + "')";
        return nullptr;
    }
    if (!at_root && folders.size() == 1) folder = folders[0];
    for (const File& f : all) {
        const bool here = folder.empty() ? f.parts.size() == 1 : f.parts.size() == 2 && f.parts[0] == folder;
        if (!here) continue;
        files->names_.push_back(f.parts.back());
        files->index_[f.parts.back()] = f.index;
    }
    return files;
}

ZipFiles::~ZipFiles() {
    if (zip_) zip_discard(zip_);
}

machine::FileBytes ZipFiles::read(const std::string& name, size_t limit) const {
    auto known = bytes_.find(name);
    if (known != bytes_.end()) return known->second && known->second->size() <= limit ? known->second : nullptr;
    auto entry = index_.find(name);
    if (entry == index_.end()) return nullptr;
    zip_file_t* f = zip_fopen_index(zip_, entry->second, 0);
    if (!f) return nullptr;
    // At most limit + 1 bytes are taken, whatever the entry claims to hold.
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    std::vector<uint8_t> chunk(1 << 16);
    bool good = true;
    for (;;) {
        const zip_int64_t n = zip_fread(f, chunk.data(), chunk.size());
        if (n < 0) good = false;
        if (n <= 0) break;
        bytes->insert(bytes->end(), chunk.begin(), chunk.begin() + n);
        if (bytes->size() > limit) break;
    }
    zip_fclose(f);
    if (!good || bytes->size() > limit) return nullptr;
    machine::FileBytes result = bytes;
    bytes_[name] = result;
    return result;
}

}  // namespace host
