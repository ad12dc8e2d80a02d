// The reader the kit runs keeps its state in the kit's own folder: a run of the kit (a preview,
// an export's links) leaves the user's state folder, and the place their reader keeps, alone.
#include <gtest/gtest.h>

#include <filesystem>

#include "kit/reader/reader_process.h"
#include "support/build_folder.h"
#include "support/files.h"
#include "support/sample_copy.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(ReaderProcess, TheKitsReaderKeepsNoPlaceOfTheUsers) {
    test_support::SampleCopy sample;
    harness::TempDir user, kit_folder;
    const test_support::ScopedEnv state("XDG_STATE_HOME", (user / "state").string());
    test_support::write_text(kit_folder / "script", "idle\npress n\nidle\npress enter\nidle\n");
    kit::ReaderCall call;
    call.reader = test_support::build_dir() / "vorx";
    call.magazine = sample.path();
    call.script = kit_folder / "script";
    const kit::ReaderRun run = kit::run_reader(call);
    EXPECT_EQ(run.exit_code, 130);
    EXPECT_FALSE(fs::exists(user / "state"));
    // The place the reader kept is in the kit's folder, gone with it.
    bool kept_beside = false;
    for (const auto& e : fs::recursive_directory_iterator(kit_folder / "reader-state"))
        kept_beside = kept_beside || e.path().filename() == "place.link";
    EXPECT_TRUE(kept_beside);
}

}  // namespace
