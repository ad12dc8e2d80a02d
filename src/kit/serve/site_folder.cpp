/*
 * Maps a path's names onto files below one root and reads the file whole into the answer.
 * answer_from_folder resolves the place with real_inside before it asks anything about it, then
 * redirects, looks for an index page or hands the file to file_answer. An answer starts as 404, so
 * each early return means "not found" unless a status was set.
 */
#include "kit/serve/site_folder.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "kit/formats/kit_files.h"

namespace kit {

namespace fs = std::filesystem;

namespace {

// The real place of `file` when it is `root` or lies inside it; empty when it does not exist or
// leads out.
fs::path real_inside(const fs::path& root, const fs::path& file) {
    std::error_code ec;
    fs::path real = fs::canonical(file, ec);
    if (ec) return {};
    // Compared name by name, so the root /srv/web does not take in /srv/web2 as a test on plain
    // text would. The root must be canonical already, or nothing matches.
    auto [r, f] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (r != root.end()) return {};
    return real;
}

// The largest file the site serves: the web reader's wasm and a magazine are far smaller.
constexpr uint64_t largest_served = uint64_t(256) << 20;

SiteAnswer file_answer(const fs::path& real) {
    SiteAnswer a;
    std::error_code ec;
    // Keeps pipes and devices out, which could block the read.
    if (!fs::is_regular_file(real, ec)) return a;
    try {
        Bytes bytes = read_file(real, largest_served);
        a.body.assign(bytes.begin(), bytes.end());
    } catch (const KitError&) {
        return a;
    }
    a.status = 200;
    a.type = content_type_of(real.filename().string());
    return a;
}

}  // namespace

std::string content_type_of(const std::string& name) {
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".wasm", "application/wasm"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".txt", "text/plain; charset=utf-8"},
    };
    std::string extension = fs::path(name).extension().string();
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [ending, type] : types)
        if (extension == ending) return type;
    return "application/octet-stream";
}

SiteAnswer answer_from_folder(const fs::path& root, const SitePath& path) {
    SiteAnswer none;
    if (path.refused) {
        none.status = path.refused;
        return none;
    }
    fs::path file = root;
    for (const std::string& name : path.names) file /= name;
    const fs::path real = real_inside(root, file);
    if (real.empty()) return none;
    std::error_code ec;
    if (fs::is_directory(real, ec)) {
        // Without the closing slash a browser would resolve the page's relative links against the
        // folder above.
        if (!path.folder) {
            SiteAnswer moved;
            moved.status = 301;
            moved.location = location_of(path.names, true, path.query);
            return moved;
        }
        // Checked again because index.html can itself be a link that leads out of the root.
        const fs::path index = real_inside(root, real / "index.html");
        return index.empty() ? none : file_answer(index);
    }
    // A plain file asked with a closing slash is not found.
    if (path.folder) return none;
    return file_answer(real);
}

}  // namespace kit
