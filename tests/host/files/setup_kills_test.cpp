// Readers killed at random moments while they save the setup: vorx.cfg is always one whole
// record, and the temporary files of the save do not outlive the next start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <random>
#include <set>

#include "support/run_vorx.h"
#include "support/run_vorxkit.h"
#include "support/sample_copy.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_text;

// Gives the names in dir that begin with ".vorx-": rfind searching from position 0 can match only
// at the start of the name. Directory order is unspecified, so callers use just the count or
// compare with an empty list.
std::vector<std::string> temporary_names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(".vorx-", 0) == 0) out.push_back(e.path().filename().string());
    return out;
}

TEST(SetupKills, EachKillLeavesOneWholeRecordAndTheNextStartCleans) {
    test_support::TempDir mag("vorx-kills"), work("vorx-kills-work");
    test_support::copy_sample(mag.path());
    // Two setups to save in turn: no music and colour scheme 3, or 5.
    const std::string scripts[2] = {"idle\ntype t\nidle\ntype 0\nidle\ntype 3\nidle\n",
                                    "idle\ntype t\nidle\ntype 0\nidle\ntype 5\nidle\n"};
    // Starts with the sample's own record; each full run below adds the one it saved. The set
    // drops duplicates, so a size of 3 shows that the saves differ from the sample and from each
    // other.
    std::set<std::string> records = {read_text(mag / "vorx.cfg")};
    for (int i = 0; i < 2; ++i) {
        std::ofstream(work / ("setup" + std::to_string(i))) << scripts[i];
        const test_support::VorxRun r = test_support::run_vorx(
            {"--headless", "--dir", mag.path().string(), "--script", (work / ("setup" + std::to_string(i))).string()});
        ASSERT_EQ(r.exit_code, 130) << r.err;
        records.insert(read_text(mag / "vorx.cfg"));
    }
    ASSERT_EQ(records.size(), 3u) << "the two saves wrote two new records";

    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // A fixed seed repeats the same delays on each run of the test, though where a kill lands in
    // the reader still depends on scheduling.
    std::mt19937 random(26);
    int left = 0;
    for (int round = 0; round < 40; ++round) {
        // Even rounds save setup0 and odd ones setup1, so neighbouring rounds save different
        // records. The delay is 0 to 29999 microseconds, and SIGKILL cannot be caught, so the
        // reader gets no chance to tidy up.
        const pid_t pid =
            test_support::start_process({test_support::vorx_path(), "--headless", "--dir", mag.path().string(),
                                         "--script", (work / ("setup" + std::to_string(round % 2))).string()},
                                        {null, null, null});
        ::usleep(useconds_t(random() % 30000));
        ::kill(pid, SIGKILL);
        // Waiting comes before the checks, since kill can return while the process is still
        // ending; a reader still running could change the folder under them.
        test_support::wait_process(pid);
        EXPECT_EQ(records.count(read_text(mag / "vorx.cfg")), 1u) << "round " << round << ": not one whole record";
        // A running sum over the rounds, reported but not checked: a file that survives several
        // rounds is counted in each.
        left += int(temporary_names(mag.path()).size());
    }
    ::close(null);
    RecordProperty("temporary files left by kills", left);
    // The next start removes what the kills left.
    const test_support::VorxRun r =
        test_support::run_vorx({"--headless", "--dir", mag.path().string(), "--script", (work / "setup0").string()});
    EXPECT_EQ(r.exit_code, 130);
    // Comparing whole lists makes a failure print the names left over.
    EXPECT_EQ(temporary_names(mag.path()), std::vector<std::string>{});
}

}  // namespace
