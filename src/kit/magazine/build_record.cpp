/*
 * Writes, reads back and compares the list of files that a build leaves in its output folder.
 * record_text turns a BuildRecord into lines and read_build_record parses those lines, so the two
 * must change together. The comparisons rest on standing_file, which measures a file on disk into
 * the same name, size and digest that the record holds. mixed_build_problems joins both halves:
 * while the record is marked as moving, it matches the magazine's three files against the record's
 * two lists.
 */
#include "kit/magazine/build_record.h"

#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "common/magazine_format.h"
#include "kit/formats/content_digest.h"

namespace kit {

namespace fs = std::filesystem;

namespace {

// Compared whole by read_build_record: after a rewording, records that begin with the old text
// would no longer be read.
constexpr char first_line[] =
    "# vorxkit build: the files it wrote in this folder (name, size, SHA-256); the next build and check read this";

// The pointer leads into the vector, so it holds only while the vector is unchanged; of two equal
// names the first is found.
const RecordedFile* find(const std::vector<RecordedFile>& files, const std::string& name) {
    auto it = std::find_if(files.begin(), files.end(), [&](const RecordedFile& f) { return f.name == name; });
    return it == files.end() ? nullptr : &*it;
}

}  // namespace

RecordedFile recorded_file(const std::string& name, const Bytes& bytes) {
    return {name, bytes.size(), content_digest(bytes)};
}

// lstat does not follow links, so a symbolic link gives nothing, even one to a plain file.
std::optional<RecordedFile> standing_file(const fs::path& folder, const std::string& name) {
    struct stat st {};
    if (::lstat((folder / name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    try {
        return recorded_file(name, read_file(folder / name));
    } catch (const KitError&) {
        return std::nullopt;
    }
}

std::string record_text(const BuildRecord& record) {
    std::string text = std::string(first_line) + "\n";
    // The parser splits at white space, so a name must hold none: "a b" would be read as the name
    // "a", then fail on "b" as the size.
    for (const RecordedFile& f : record.files)
        text += "file " + f.name + " " + std::to_string(f.size) + " " + f.digest + "\n";
    // A record that is not moving loses its staging and before list here, even when they are
    // filled.
    if (record.moving) {
        text += "moving " + record.staging + "\n";
        for (const RecordedFile& f : record.before)
            text += "before " + f.name + " " + std::to_string(f.size) + " " + f.digest + "\n";
    }
    return text;
}

std::optional<BuildRecord> read_build_record(const fs::path& folder) {
    Bytes bytes;
    try {
        struct stat st {};
        if (::lstat((folder / build_record_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
        bytes = read_file(folder / build_record_name, 64 << 10);
    } catch (const KitError&) {
        return std::nullopt;
    }
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    if (!std::getline(in, line) || line != first_line) return std::nullopt;
    BuildRecord record;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "moving") {
            record.moving = true;
            // An empty staging name would be written as a bare "moving", which refuses the whole
            // record here.
            if (!(words >> record.staging)) return std::nullopt;
            continue;
        }
        RecordedFile f;
        // One unknown or incomplete line, a blank one included, refuses the whole record rather
        // than leaving part of its files out.
        if ((kind != "file" && kind != "before") || !(words >> f.name >> f.size >> f.digest)) return std::nullopt;
        (kind == "file" ? record.files : record.before).push_back(f);
    }
    return record;
}

bool recorded_as_it_stands(const BuildRecord& record, const fs::path& folder, const std::string& name) {
    const RecordedFile* listed = find(record.files, name);
    const std::optional<RecordedFile> now = standing_file(folder, name);
    return listed && now && *listed == *now;
}

std::vector<Problem> mixed_build_problems(const fs::path& folder) {
    const std::optional<BuildRecord> record = read_build_record(folder);
    if (!record || !record->moving) return {};
    // Each file is the stopped build's, the one before it, or neither (vorx.cfg saved by the
    // reader's setup since): one of each of the first two is a mix.
    std::string new_one, old_one;
    for (const char* name : {vorx::format::archive_file, vorx::format::config_file, vorx::format::module_file}) {
        const std::optional<RecordedFile> now = standing_file(folder, name);
        const RecordedFile* built = find(record->files, name);
        const RecordedFile* was = find(record->before, name);
        // A name missing from a list matches that list when nothing stands there: a module the new
        // build dropped is "built" once it is gone.
        auto same = [&](const RecordedFile* f) { return f ? now && *f == *now : !now; };
        // A file equal in both builds matches both lists and tells nothing, so it counts for
        // neither.
        if (same(built) && !same(was) && new_one.empty()) new_one = name;
        if (same(was) && !same(built) && old_one.empty()) old_one = name;
    }
    if (new_one.empty() || old_one.empty()) return {};
    return {
        {old_one, "not of the build that wrote " + new_one +
                      ": the folder holds files of two builds (one was stopped while it moved its files in); the next "
                      "build into this folder puts the earlier build back"}};
}

}  // namespace kit
