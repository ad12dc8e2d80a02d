/*
 * Turns a manifest value into a path and refuses one that leads out of the manifest's folder. The
 * spelling is judged first, for absolute paths and ".." parts; the joined path is then resolved
 * through its symbolic links and compared with the resolved base. The second test can also be used
 * alone on a path already found.
 */
#include "kit/magazine/source_paths.h"

#include "kit/formats/kit_files.h"

namespace kit {

namespace fs = std::filesystem;

namespace {

// path lies in folder or below it; both absolute and free of "." and "..".
bool under(const fs::path& path, const fs::path& folder) {
    // Compared part by part, not as text: /m/src2/a.txt is not under /m/src, because "src2"
    // differs from "src".
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // the trailing separator of "dir/"
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

}  // namespace

void check_inside_source(const fs::path& base, const fs::path& file) {
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::absolute(base, ec), ec);
    const fs::path real = fs::weakly_canonical(fs::absolute(file, ec), ec);
    if (ec || under(real, root)) return;  // what cannot be resolved is left to the read to name
    throw KitError(file.string() + " leads to " + real.string() +
                   " through a symbolic link, outside the source folder " + root.string() +
                   ": copy the file into the folder");
}

fs::path source_file(const fs::path& base, const std::string& value) {
    const fs::path relative(value);
    if (relative.is_absolute())
        throw KitError(value +
                       " is an absolute path: every file the manifest names lies inside its folder; give the "
                       "path from there");
    // Whole parts are compared: "a..b.txt" passes, "pics/../a.txt" is refused although it would
    // end up inside.
    for (const fs::path& part : relative)
        if (part == "..")
            throw KitError(value +
                           " climbs out of the manifest's folder (\"..\"): every file the manifest names lies "
                           "inside it; copy the file into the folder");
    const fs::path file = base / relative;
    check_inside_source(base, file);
    return file;
}

}  // namespace kit
