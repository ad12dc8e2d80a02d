// The kit's writes made durable: after a file is renamed into place its folder is synced, for a
// single file and for a whole build.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "kit/formats/kit_files.h"
#include "kit/magazine/build.h"
#include "support/run_vorxkit.h"

namespace {

// The folders (device and inode) this process has synced with fsync.
std::set<std::pair<dev_t, ino_t>> g_synced_folders;

std::pair<dev_t, ino_t> identity(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return {st.st_dev, st.st_ino};
}

}  // namespace

// Every fsync of this process goes through here, then on to the C library's.
extern "C" int fsync(int fd) {
    using Sync = int (*)(int);
    static const Sync real = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fsync"));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) g_synced_folders.insert({st.st_dev, st.st_ino});
    return real(fd);
}

namespace {

TEST(KitDurable, AFileWrittenHasItsFolderSynced) {
    test_support::TempDir dir("vorx-durable");
    g_synced_folders.clear();
    kit::write_file_atomic(dir / "vorx.cfg", kit::Bytes(12, 1));
    EXPECT_EQ(g_synced_folders.count(identity(dir.path())), 1u);
}

TEST(KitDurable, ABuildHasItsOutputFolderSynced) {
    test_support::TempDir out("vorx-durable");
    std::vector<std::string> warnings;
    const kit::MagazineFiles files = kit::build_magazine(test_support::build_dir() / "sample-src", warnings);
    g_synced_folders.clear();
    kit::write_magazine(files, out / "issue");
    EXPECT_EQ(g_synced_folders.count(identity(out / "issue")), 1u);
    EXPECT_TRUE(std::filesystem::exists(out / "issue" / "simply.mod"));
}

}  // namespace
