#include "kit/site/site_output.h"

#include <fcntl.h>
#include <stdio.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <optional>
#include <system_error>

#include "common/ascii_text.h"
#include "kit/formats/disk_faults.h"
#include "kit/formats/folder_lock.h"
#include "kit/formats/own_folder.h"

namespace kit {

namespace {

namespace fs = std::filesystem;

constexpr char marker_name[] = ".vorxkit-output";
// Beside the place: the new output while it is written, and the old one while the new one is
// moved in where the file system cannot exchange the two.
constexpr char staging_prefix[] = ".vorxkit-new-";
constexpr char aside_prefix[] = ".vorxkit-old-";
// In a folder of aside_prefix: the old output, and the name of its place.
constexpr char aside_output[] = "output";
constexpr char aside_place[] = "place";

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
    // Looks at a link itself, not its target, so a symbolic link at the place counts as existing,
    // even a dangling one, and is refused.
    fs::file_status st = fs::symlink_status(place, ec);
    if (!fs::exists(st)) return;
    if (zip) {
        if (!fs::is_regular_file(st)) throw KitError(place.string() + ": is not a plain file; refusing to replace it");
        int error = 0;
        zip_t* z = zip_open(place.c_str(), ZIP_RDONLY, &error);
        // For a file that is no zip, zip_open gives null and ours stays false.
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

fs::path parent_of(const fs::path& place) { return place.parent_path().empty() ? fs::path(".") : place.parent_path(); }

bool stands(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// An old output moved aside by a run that was stopped before its new one was in place: put
// back, when its place is still empty.
void put_back_aside(const fs::path& aside) {
    std::error_code ec;
    std::string place;
    try {
        const Bytes named = read_file(aside / aside_place, 4096);
        place.assign(named.begin(), named.end());
    } catch (const KitError&) {
        return;  // stopped before it named its place: nothing was moved aside
    }
    const fs::path target = aside.parent_path() / place;
    if (place.empty() || place.find('/') != std::string::npos || stands(target) || !stands(aside / aside_output))
        return;
    output_step();
    ::rename((aside / aside_output).c_str(), target.c_str());
}

// With the folder's lock held: what stopped runs left beside their places.
void remove_left_outputs(const fs::path& parent) {
    remove_left_folders(parent, aside_prefix, put_back_aside);
    remove_left_folders(parent, staging_prefix);
}

// The folder holding the place, locked for a run's clean-up and for its swap.
struct SwapLock {
    explicit SwapLock(const fs::path& place) : lock(parent_of(place), true, true) {
        if (!lock.held())
            throw KitError(parent_of(place).string() + ": cannot lock the folder: " + std::strerror(errno));
    }
    FolderLock lock;
};

// The staging folder beside the place, made with the folder's lock held so that no clean-up
// takes it for one left behind.
std::unique_ptr<OwnFolder> make_staging(const fs::path& place) {
    std::error_code ec;
    if (!place.parent_path().empty()) fs::create_directories(place.parent_path(), ec);
    const SwapLock lock(place);
    remove_left_outputs(parent_of(place));
    try {
        return std::make_unique<OwnFolder>(parent_of(place), staging_prefix);
    } catch (const KitError& e) {
        throw KitError(place.string() + ": " + e.what());
    }
}

int rename_flags(const fs::path& from, const fs::path& to, unsigned flags) {
    output_step();
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0 ? 0 : errno;
}

// The new output (the staging folder) in place of the old one, in one step where the file
// system exchanges the two; else in two, the old one aside, which the next run puts back if
// the second never came. The old output ends up under the staging folder's name or aside.
void swap_in(const fs::path& staging, const fs::path& place) {
    if (!exchange_refused()) {
        const int err = rename_flags(staging, place, RENAME_EXCHANGE);
        if (err == 0) return;
        if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
            throw KitError(place.string() + ": cannot be replaced: " + std::strerror(err));
    }
    OwnFolder aside(parent_of(place), aside_prefix);
    const std::string name = place.filename().string();
    write_file_atomic(aside.path() / aside_place, Bytes(name.begin(), name.end()));
    output_step();
    if (::rename(place.c_str(), (aside.path() / aside_output).c_str()) != 0) {
        const int err = errno;
        throw KitError(place.string() + ": cannot be replaced: " + std::strerror(err));
    }
    output_step();
    if (::rename(staging.c_str(), place.c_str()) != 0) {
        const int err = errno;
        ::rename((aside.path() / aside_output).c_str(), place.c_str());
        throw KitError(place.string() + ": cannot be written: " + std::strerror(err));
    }
}

// The staging folder at the place, which is absent.
void move_in_new(const fs::path& staging, const fs::path& place) {
    int err = exchange_refused() ? EINVAL : rename_flags(staging, place, RENAME_NOREPLACE);
    if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) {
        output_step();
        err = ::rename(staging.c_str(), place.c_str()) == 0 ? 0 : errno;
    }
    if (err) throw KitError(place.string() + ": cannot be written: " + std::strerror(err));
}

void sync_parent(const fs::path& place) {
    if (const int err = sync_folder(parent_of(place)))
        throw KitError(place.string() + ": in place, but its folder cannot be flushed: " + std::strerror(err));
}

class FolderOutput : public SiteOutput {
public:
    using SiteOutput::put;
    FolderOutput(fs::path place, const std::string& made_by) : place_(std::move(place)) {
        check_place(place_, false);
        staging_ = make_staging(place_);
        put(marker_name, "written by " + made_by + "; the next run replaces this folder as a whole\n");
    }
    void commit() override {
        if (broken()) throw KitError(place_.string() + ": not written: the output could not be written whole");
        std::error_code ec;
        fs::permissions(staging_->path(),
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec,
                        ec);
        {
            const SwapLock lock(place_);
            if (stands(place_)) {
                check_place(place_, false);  // still ours, or empty
                swap_in(staging_->path(), place_);
            } else {
                move_in_new(staging_->path(), place_);
                staging_->keep();
            }
            sync_parent(place_);
        }
        staging_.reset();  // the old output, under the staging folder's name, goes with it
    }

protected:
    void write(const std::string& path, const Bytes& bytes) override {
        check_relative(path);
        fs::path target = staging_->path() / path;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        write_file_atomic(target, bytes);
    }
    void link(const std::string& path, const fs::path& existing) override {
        check_relative(path);
        fs::path target = staging_->path() / path;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        fs::create_hard_link(existing, target, ec);
        if (!ec) return;
        write(path, read_file(existing));
        fs::last_write_time(target, fs::last_write_time(existing, ec), ec);
    }

private:
    fs::path place_;
    std::unique_ptr<OwnFolder> staging_;
};

class ZipOutput : public SiteOutput {
public:
    using SiteOutput::put;
    ZipOutput(fs::path place, const std::string& made_by) : place_(std::move(place)) {
        check_place(place_, true);
        staging_ = make_staging(place_);
        int error = 0;
        zip_ = zip_open((staging_->path() / "out.zip").c_str(), ZIP_CREATE | ZIP_EXCL, &error);
        if (!zip_) throw KitError(place_.string() + ": cannot start a zip");
        put(marker_name, "written by " + made_by + "\n");
    }
    ~ZipOutput() override {
        if (zip_) zip_discard(zip_);
    }
    void commit() override {
        if (broken()) throw KitError(place_.string() + ": not written: the output could not be written whole");
        if (zip_close(zip_) != 0) throw KitError(place_.string() + ": cannot write the zip: " + zip_strerror(zip_));
        zip_ = nullptr;
        kept_.clear();
        const fs::path written = staging_->path() / "out.zip";
        std::error_code ec;
        fs::permissions(written,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                        ec);
        const SwapLock lock(place_);
        check_place(place_, true);
        output_step();
        if (::rename(written.c_str(), place_.c_str()) != 0) {
            const int err = errno;
            throw KitError(place_.string() + ": cannot be written: " + std::strerror(err));
        }
        sync_parent(place_);
    }

protected:
    void write(const std::string& path, const Bytes& bytes) override {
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

private:
    fs::path place_;
    std::unique_ptr<OwnFolder> staging_;
    zip_t* zip_ = nullptr;
    std::list<Bytes> kept_;
};

}  // namespace

void SiteOutput::put(const std::string& path, const Bytes& bytes) {
    try {
        write(path, bytes);
    } catch (...) {
        broken_ = true;
        throw;
    }
}

// The prefix is joined as it stands, so it needs its own slash: "reader/" and "a.js" give
// "reader/a.js". Skipping "search" drops "search/a.js" but keeps "b/search/a.js".
void SiteOutput::put_tree(const fs::path& folder, const std::string& prefix, const std::vector<std::string>& skip) {
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        fs::path rel = fs::relative(it->path(), folder);
        if (std::find(skip.begin(), skip.end(), rel.begin()->string()) != skip.end()) {
            // Saves walking a skipped folder, whose entries would all be dropped anyway.
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) files.push_back(rel);
    }
    // Directory order varies between systems; sorting makes the order of puts repeatable.
    std::sort(files.begin(), files.end());
    for (const fs::path& rel : files) put(prefix + rel.generic_string(), read_file(folder / rel));
}

void SiteOutput::keep(const std::string& path, const fs::path& existing) {
    try {
        link(path, existing);
    } catch (...) {
        broken_ = true;
        throw;
    }
}

void SiteOutput::link(const std::string& path, const fs::path& existing) { write(path, read_file(existing)); }

std::unique_ptr<SiteOutput> open_output(const fs::path& place, const std::string& made_by) {
    if (vorx::ascii_lower(place.extension().string()) == ".zip") return std::make_unique<ZipOutput>(place, made_by);
    return std::make_unique<FolderOutput>(place, made_by);
}

}  // namespace kit
