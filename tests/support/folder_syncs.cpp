#include "support/folder_syncs.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <set>
#include <utility>

namespace {

using Identity = std::pair<dev_t, ino_t>;

std::set<Identity>& synced_folders() {
    static std::set<Identity> folders;
    return folders;
}

}  // namespace

// Every fsync of the test program goes through here, then on to the C library's.
extern "C" int fsync(int fd) {
    using Sync = int (*)(int);
    static const Sync real = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fsync"));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) synced_folders().insert({st.st_dev, st.st_ino});
    return real(fd);
}

namespace test_support {

void forget_folder_syncs() { synced_folders().clear(); }

bool folder_synced(const std::filesystem::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return false;
    return synced_folders().count({st.st_dev, st.st_ino}) == 1;
}

}  // namespace test_support
