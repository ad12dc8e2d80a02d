#include "kit/site/site_output.h"

#include <stdlib.h>
#include <zip.h>

#include <algorithm>
#include <list>
#include <system_error>

#include "common/ascii_text.h"

namespace kit {

namespace {

namespace fs = std::filesystem;

constexpr char marker_name[] = ".vorxkit-output";

// A relative path that stays inside the output: no empty, "." or ".." parts, not absolute.
void check_relative(const std::string& path) {
    fs::path p(path);
    bool bad = path.empty() || p.is_absolute();
    for (const auto& part : p)
        if (part.empty() || part == "." || part == "..") bad = true;
    if (bad) throw KitError("refusing to write " + quoted_text(path) + " outside the output");
}

// The place may be written: absent, an empty folder, or an earlier output (folder with the
// marker, or a zip holding it).
void check_place(const fs::path& place, bool zip) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(place, ec);
    if (!fs::exists(st)) return;
    if (zip) {
        if (!fs::is_regular_file(st)) throw KitError(place.string() + ": is not a plain file; refusing to replace it");
        int error = 0;
        zip_t* z = zip_open(place.c_str(), ZIP_RDONLY, &error);
        bool ours = z && zip_name_locate(z, marker_name, 0) >= 0;
        if (z) zip_discard(z);
        if (!ours) throw KitError(place.string() + ": exists and was not written by vorxkit; refusing to replace it");
        return;
    }
    if (!fs::is_directory(st)) throw KitError(place.string() + ": exists and is not a folder");
    if (fs::is_empty(place, ec)) return;
    if (!fs::is_regular_file(fs::symlink_status(place / marker_name, ec)))
        throw KitError(place.string() +
                       ": a folder that holds files vorxkit did not write; give an empty or new folder");
}

fs::path temporary_beside(const fs::path& place, const std::string& what) {
    fs::path parent = place.parent_path().empty() ? fs::path(".") : place.parent_path();
    std::string pattern = (parent / ("." + place.filename().string() + "." + what + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw KitError("cannot make a folder beside " + place.string());
    return pattern;
}

class FolderOutput : public SiteOutput {
public:
    using SiteOutput::put;
    FolderOutput(fs::path place, const std::string& made_by) : place_(std::move(place)) {
        check_place(place_, false);
        std::error_code ec;
        if (!place_.parent_path().empty()) fs::create_directories(place_.parent_path(), ec);
        staging_ = temporary_beside(place_, "new");
        put(marker_name, "written by " + made_by + "; the next run replaces this folder as a whole\n");
    }
    ~FolderOutput() override {
        std::error_code ec;
        if (!staging_.empty()) fs::remove_all(staging_, ec);
    }
    void put(const std::string& path, const Bytes& bytes) override {
        check_relative(path);
        fs::path target = staging_ / path;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        write_file_atomic(target, bytes);
    }
    void keep(const std::string& path, const fs::path& existing) override {
        check_relative(path);
        fs::path target = staging_ / path;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        fs::create_hard_link(existing, target, ec);
        if (!ec) return;
        SiteOutput::keep(path, existing);
        fs::last_write_time(target, fs::last_write_time(existing, ec), ec);
    }
    void commit() override {
        std::error_code ec;
        fs::permissions(staging_,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec,
                        ec);
        fs::path old;
        if (fs::exists(fs::symlink_status(place_, ec))) {
            check_place(place_, false);  // still ours, or empty
            old = temporary_beside(place_, "old");
            fs::rename(place_, old / "x", ec);
            if (ec) throw KitError(place_.string() + ": cannot be replaced: " + ec.message());
        }
        fs::rename(staging_, place_, ec);
        if (ec) {
            std::error_code back;
            if (!old.empty()) fs::rename(old / "x", place_, back);
            throw KitError(place_.string() + ": cannot be written: " + ec.message());
        }
        staging_.clear();
        if (!old.empty()) fs::remove_all(old, ec);
    }

private:
    fs::path place_;
    fs::path staging_;
};

class ZipOutput : public SiteOutput {
public:
    using SiteOutput::put;
    ZipOutput(fs::path place, const std::string& made_by) : place_(std::move(place)) {
        check_place(place_, true);
        staging_ = temporary_beside(place_, "new");
        int error = 0;
        zip_ = zip_open((staging_ / "out.zip").c_str(), ZIP_CREATE | ZIP_EXCL, &error);
        if (!zip_) throw KitError(place_.string() + ": cannot start a zip");
        put(marker_name, "written by " + made_by + "\n");
    }
    ~ZipOutput() override {
        if (zip_) zip_discard(zip_);
        std::error_code ec;
        if (!staging_.empty()) fs::remove_all(staging_, ec);
    }
    void put(const std::string& path, const Bytes& bytes) override {
        check_relative(path);
        // libzip reads the data when the zip is closed: each file's bytes are kept until then.
        kept_.push_back(bytes);
        const Bytes& data = kept_.back();
        zip_source_t* source = zip_source_buffer(zip_, data.empty() ? nullptr : data.data(), data.size(), 0);
        if (!source || zip_file_add(zip_, path.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (source) zip_source_free(source);
            throw KitError(place_.string() + ": cannot add " + path + ": " + zip_strerror(zip_));
        }
    }
    void commit() override {
        if (zip_close(zip_) != 0) throw KitError(place_.string() + ": cannot write the zip: " + zip_strerror(zip_));
        zip_ = nullptr;
        kept_.clear();
        std::error_code ec;
        fs::permissions(staging_ / "out.zip",
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                        ec);
        fs::rename(staging_ / "out.zip", place_, ec);
        if (ec) throw KitError(place_.string() + ": cannot be written: " + ec.message());
    }

private:
    fs::path place_;
    fs::path staging_;
    zip_t* zip_ = nullptr;
    std::list<Bytes> kept_;
};

}  // namespace

void SiteOutput::put_tree(const fs::path& folder, const std::string& prefix, const std::vector<std::string>& skip) {
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        fs::path rel = fs::relative(it->path(), folder);
        if (std::find(skip.begin(), skip.end(), rel.begin()->string()) != skip.end()) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) files.push_back(rel);
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& rel : files) put(prefix + rel.generic_string(), read_file(folder / rel));
}

void SiteOutput::keep(const std::string& path, const fs::path& existing) { put(path, read_file(existing)); }

std::unique_ptr<SiteOutput> open_output(const fs::path& place, const std::string& made_by) {
    if (vorx::ascii_lower(place.extension().string()) == ".zip") return std::make_unique<ZipOutput>(place, made_by);
    return std::make_unique<FolderOutput>(place, made_by);
}

}  // namespace kit
