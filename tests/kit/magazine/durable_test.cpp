// The kit's writes made durable: after a file is renamed into place its folder is synced, for a
// single file and for a whole build.
#include <gtest/gtest.h>

#include "kit/formats/kit_files.h"
#include "kit/magazine/build.h"
#include "support/folder_syncs.h"
#include "support/run_vorxkit.h"

namespace {

TEST(KitDurable, AFileWrittenHasItsFolderSynced) {
    test_support::TempDir dir("vorx-durable");
    test_support::forget_folder_syncs();
    kit::write_file_atomic(dir / "vorx.cfg", kit::Bytes(12, 1));
    EXPECT_TRUE(test_support::folder_synced(dir.path()));
}

TEST(KitDurable, ABuildHasItsOutputFolderSynced) {
    test_support::TempDir out("vorx-durable");
    std::vector<std::string> warnings;
    const kit::MagazineFiles files = kit::build_magazine(test_support::build_dir() / "sample-src", warnings);
    test_support::forget_folder_syncs();
    kit::write_magazine(files, out / "issue");
    EXPECT_TRUE(test_support::folder_synced(out / "issue"));
    EXPECT_TRUE(std::filesystem::exists(out / "issue" / "simply.mod"));
}

}  // namespace
