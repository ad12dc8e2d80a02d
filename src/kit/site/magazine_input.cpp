/*
 * Loads a magazine from a zip, a folder or a bare archive file into one MagazineInput.
 * open_magazine settles which of the three a path is and hands a zip to open_zip. Both routes read
 * the archive first, build its reader from those bytes, then take the setup and the module if they
 * are present, each under its own size limit.
 */
#include "kit/site/magazine_input.h"

#include <zip.h>

#include <algorithm>
#include <memory>

#include "common/ascii_text.h"
#include "common/magazine_format.h"
#include "common/module_limits.h"
#include "common/shown_text.h"
#include "common/zip_layout.h"

namespace kit {

namespace {

namespace fs = std::filesystem;

bool is_zip_name(const fs::path& path) { return vorx::ascii_lower(path.extension().string()) == ".zip"; }

struct ZipCloser {
    // Discarding closes the zip without writing anything back, which suits an archive opened
    // read-only.
    void operator()(zip_t* z) const { zip_discard(z); }
};

// The zip's magazine file named like `name` (letter case aside), among those the reader takes
// (common/zip_layout.h); -1 when there is none.
zip_int64_t find_member(const vorx::ZipMagazine& magazine, const std::string& name) {
    // The first match wins. The number returned is the entry's place in the zip itself, not its
    // place in this list.
    for (const vorx::ZipName& f : magazine.files)
        if (vorx::ascii_lower(f.name) == vorx::ascii_lower(name)) return zip_int64_t(f.index);
    return -1;
}

// Bytes in memory have no file name, so the error gets `what` put in front to say which magazine
// failed.
ArchiveReader reader_of(const Bytes& bytes, const std::string& what) {
    try {
        return ArchiveReader::in_memory(bytes);
    } catch (const KitError& e) {
        throw KitError(what + ": " + e.what());
    }
}

// The most the reader takes of vorx.cfg and of simply.mod.
constexpr uint64_t config_limit = 64 << 10;
constexpr uint64_t module_limit = machine::module_size_limit;

Bytes read_member(zip_t* zip, zip_int64_t index, const std::string& what, uint64_t limit = default_read_limit) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw KitError(what + ": cannot be read from the zip");
    // The size the zip states is checked before the buffer is allocated, so an entry that claims
    // to be huge costs no memory.
    if (st.size > limit) throw KitError(what + ": larger than a magazine's file may be");
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(zip, zip_uint64_t(index), 0), zip_fclose);
    if (!file) throw KitError(what + ": cannot be opened in the zip");
    Bytes bytes(size_t(st.size));
    // An empty entry skips the read and passes as 0 of 0 bytes. A failed read gives -1 and a short
    // one too few, so a single comparison catches both.
    zip_int64_t got = bytes.empty() ? 0 : zip_fread(file.get(), bytes.data(), bytes.size());
    if (got != zip_int64_t(bytes.size())) throw KitError(what + ": damaged in the zip");
    return bytes;
}

MagazineInput open_zip(const fs::path& path) {
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (!zip) {
        // zip_open reports only a number. The text made from it belongs to the zip_error_t, so it
        // is copied into `why` before zip_error_fini frees it.
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        std::string why = zip_error_strerror(&e);
        zip_error_fini(&e);
        throw KitError(path.string() + ": not a zip that can be read (" + why + ")");
    }
    std::vector<vorx::ZipName> names;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    // Names are taken as raw bytes, without conversion. Each carries its index, so skipping an
    // entry that has no name doesn't shift the later ones.
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* raw = zip_get_name(zip.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW))
            names.push_back({raw, uint64_t(i)});
    const vorx::ZipMagazine found = vorx::magazine_in_zip(names);
    if (!found.error.empty()) throw KitError(path.string() + ": " + found.error);
    zip_int64_t archive = find_member(found, vorx::format::archive_file);
    if (archive < 0) throw KitError(path.string() + ": the zip holds no " + vorx::format::archive_file);
    MagazineInput in;
    in.name = magazine_name(path);
    in.archive_bytes = read_member(zip.get(), archive, path.string());
    in.archive = reader_of(in.archive_bytes, path.string());
    zip_int64_t config = find_member(found, vorx::format::config_file);
    if (config >= 0)
        in.config = read_member(zip.get(), config, path.string() + ": " + vorx::format::config_file, config_limit);
    zip_int64_t module = find_member(found, vorx::format::module_file);
    if (module >= 0)
        in.module = read_member(zip.get(), module, path.string() + ": " + vorx::format::module_file, module_limit);
    return in;
}

}  // namespace

std::string magazine_name(const fs::path& path) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && is_zip_name(path)) return vorx::shown_text(path.stem().string());
    // Makes "." and a trailing slash yield a real name: "issue-3/" normalises to a path with no
    // last part, and its parent then ends in "issue-3".
    fs::path named = fs::absolute(path, ec).lexically_normal();
    if (!named.has_filename()) named = named.parent_path();
    // An archive file is named after the folder around it, so "issue-3/vorx.AVD" gives "issue-3".
    // The root folder has no name and falls through to "magazine".
    std::string name = fs::is_directory(path, ec) ? named.filename().string() : named.parent_path().filename().string();
    return name.empty() ? "magazine" : vorx::shown_text(name);
}

MagazineInput open_magazine(const fs::path& path) {
    // With an error code these checks don't throw; a path that can't be examined simply counts as
    // not being there.
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && is_zip_name(path)) return open_zip(path);
    fs::path folder = path;
    fs::path archive = path / vorx::format::archive_file;
    if (fs::is_regular_file(path, ec)) {
        archive = path;
        // For a bare file name the parent is empty, and the setup and module are then looked up in
        // the current directory.
        folder = path.parent_path();
    } else if (!fs::is_directory(path, ec)) {
        throw KitError(path.string() + ": no magazine folder, archive or zip there");
    } else if (!fs::exists(archive, ec)) {
        throw KitError(path.string() + ": no " + std::string(vorx::format::archive_file) + " in this folder");
    }
    MagazineInput in;
    in.name = magazine_name(path);
    in.archive_bytes = read_file(archive);
    in.archive = reader_of(in.archive_bytes, archive.string());
    if (fs::exists(folder / vorx::format::config_file, ec))
        in.config = read_file(folder / vorx::format::config_file, config_limit);
    if (fs::exists(folder / vorx::format::module_file, ec))
        in.module = read_file(folder / vorx::format::module_file, module_limit);
    return in;
}

}  // namespace kit
