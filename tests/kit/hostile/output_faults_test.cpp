// What the kit writes under kills, full disks, runs side by side and long names: export (to a
// folder and to a zip), site and preview replace their output in one step, a run killed at any
// step leaves one whole output (the old or the new, put back by the next run where the file
// system cannot exchange two folders), a write that fails keeps the old output, and what stopped
// runs left is removed by the next run when no running one holds it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>
#include <zip.h>

#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "kit/formats/content_digest.h"
#include "support/run_vorx.h"
#include "support/run_vorxkit.h"
#include "support/scoped_env.h"
#include "support/web_build.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;

// What stands under a name: each file below it by its relative path and digest ("" for a
// folder); of a zip, each entry by its name and the digest of its bytes (not the zip's own
// bytes, which hold the time it was written); nothing at all when nothing stands there.
using Tree = std::map<std::string, std::string>;
Tree tree_of(const fs::path& place) {
    Tree t;
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(place, ec))) {
        int error = 0;
        zip_t* z = zip_open(place.c_str(), ZIP_RDONLY, &error);
        if (!z) {
            t["."] = "not a zip";
            return t;
        }
        for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
            zip_stat_t st;
            zip_stat_index(z, zip_uint64_t(i), 0, &st);
            kit::Bytes bytes(size_t(st.size));
            zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
            const zip_int64_t got = f && !bytes.empty() ? zip_fread(f, bytes.data(), bytes.size()) : 0;
            if (f) zip_fclose(f);
            t[st.name] = got == zip_int64_t(bytes.size()) ? kit::content_digest(bytes) : "unreadable";
        }
        zip_discard(z);
        return t;
    }
    if (!fs::is_directory(place, ec)) return t;
    for (auto it = fs::recursive_directory_iterator(place); it != fs::recursive_directory_iterator(); ++it)
        t[fs::relative(it->path(), place).string()] =
            it->is_regular_file() ? kit::content_digest(read_bytes(it->path())) : "";
    return t;
}

// The names in a folder that the kit's runs make beside their outputs.
std::vector<std::string> left_beside(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(".vorxkit-", 0) == 0) names.push_back(e.path().filename().string());
    return names;
}

// Two magazines built by the kit from its template, telling each other apart on every page.
struct TwoIssues : TempDir {
    TwoIssues() : TempDir("vorx-output-faults") {
        for (const char* name : {"a", "b"}) {
            const fs::path src = *this / (std::string("src-") + name);
            if (vorxkit({"new", src.string()}).exit_code != 0) throw std::runtime_error("vorxkit new failed");
            const std::string contents = read_text(src / "contents.txt");
            write_text(src / "contents.txt", contents + "= Issue " + name + "\n");
            if (vorxkit({"build", src.string(), "-o", (*this / name).string()}).exit_code != 0)
                throw std::runtime_error("vorxkit build failed");
        }
        web = fake_web_build(path());
    }
    fs::path web;
};

// One command that writes an output: its arguments for issue "a" or "b" into a place.
struct Writer {
    const char* name;
    const char* place;  // under the test's folder
    std::function<std::vector<std::string>(const TwoIssues&, const std::string& issue, const fs::path& place)> args;
};

const std::vector<Writer>& writers() {
    static const std::vector<Writer> all = {
        {"export", "site",
         [](const TwoIssues& t, const std::string& issue, const fs::path& place) {
             return std::vector<std::string>{"export", (t / issue).string(), "-o", place.string(), "--no-reader"};
         }},
        {"export to a zip", "site.zip",
         [](const TwoIssues& t, const std::string& issue, const fs::path& place) {
             return std::vector<std::string>{"export", (t / issue).string(), "-o", place.string(), "--no-reader"};
         }},
        {"site", "shelf",
         [](const TwoIssues& t, const std::string& issue, const fs::path& place) {
             return std::vector<std::string>{"site",  (t / issue).string(), (t / "a").string(), "-o", place.string(),
                                             "--web", t.web.string()};
         }},
        {"preview", "pages",
         [](const TwoIssues& t, const std::string& issue, const fs::path& place) {
             return std::vector<std::string>{"preview", (t / issue).string(), "-o", place.string()};
         }},
    };
    return all;
}

// The output of issue `issue` as the command writes it when nothing goes wrong.
Tree reference(const TwoIssues& t, const Writer& w, const std::string& issue) {
    const fs::path place = t / ("reference-" + issue) / w.place;
    fs::create_directories(place.parent_path());
    const KitRun r = vorxkit(w.args(t, issue, place));
    if (r.exit_code != 0) throw std::runtime_error(std::string(w.name) + " failed: " + r.err);
    return tree_of(place);
}

// Killed at each step of replacing issue a's output by issue b's, with the swap in one step and
// in two: the place holds one whole output after every kill (after the next run into the same
// folder where the swap takes two steps), and the next run leaves nothing beside it.
TEST(OutputFaults, AKillAtAnyStepLeavesOneWholeOutput) {
    TwoIssues t;
    for (const bool exchange : {true, false}) {
        const ScopedEnv no_exchange("VORXKIT_NO_EXCHANGE", exchange ? std::nullopt : std::optional<std::string>("1"));
        for (const Writer& w : writers()) {
            SCOPED_TRACE(std::string(w.name) + (exchange ? ", exchanged" : ", in two renames"));
            const Tree old_output = reference(t, w, "a"), new_output = reference(t, w, "b");
            ASSERT_NE(old_output, new_output);
            const fs::path place = t / w.place;
            int steps = 0;
            for (int step = 1;; ++step) {
                ASSERT_EQ(vorxkit(w.args(t, "a", place)).exit_code, 0);
                KitRun r;
                {
                    const ScopedEnv kill_at("VORXKIT_KILL_AT_STEP", std::to_string(step));
                    r = vorxkit(w.args(t, "b", place));
                }
                if (r.exit_code == 0) break;  // no step left to be killed at
                ++steps;
                SCOPED_TRACE("killed at step " + std::to_string(step));
                Tree now = tree_of(place);
                if (now.empty()) {
                    // Moved aside and not yet back: the next run into the folder puts it back.
                    ASSERT_FALSE(exchange);
                    ASSERT_EQ(vorxkit(w.args(t, "a", t / (std::string("other-") + w.place))).exit_code, 0);
                    now = tree_of(place);
                }
                EXPECT_TRUE(now == old_output || now == new_output) << now.size() << " names";
            }
            EXPECT_GE(steps, 1);
            ASSERT_EQ(vorxkit(w.args(t, "b", place)).exit_code, 0);
            EXPECT_EQ(tree_of(place), new_output);
            EXPECT_EQ(left_beside(t.path()), std::vector<std::string>{});
            fs::remove_all(place);
        }
    }
}

// The magazine's files in a build's folder.
Tree magazine_of(const fs::path& folder) {
    Tree t;
    for (const char* f : {"vorx.AVD", "vorx.cfg", "simply.mod"})
        if (fs::exists(folder / f)) t[f] = kit::content_digest(read_bytes(folder / f));
    return t;
}

// A build killed at each step of replacing a build with music by one without: the folder holds
// one build's files, or check fails it as a mix of two; the next build puts the earlier one back
// before it writes (seen here by a next build that fails as on a full disk), and a whole build
// leaves nothing beside its files.
TEST(OutputFaults, ABuildKilledAtAnyStepIsToldAndPutBack) {
    TwoIssues t;
    const fs::path with_music = t / "src-a", without = t / "src-b";
    // Without music: the template's music and sound device left out.
    std::istringstream lines(read_text(without / "magazine.txt"));
    std::string manifest;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("music", 0) != 0 && line.rfind("sound_device", 0) != 0) manifest += line + "\n";
    write_text(without / "magazine.txt", manifest);
    const fs::path place = t / "magazine";
    auto build = [&](const fs::path& source) { return vorxkit({"build", source.string(), "-o", place.string()}); };
    ASSERT_EQ(build(without).exit_code, 0);
    const Tree new_build = magazine_of(place);
    fs::remove_all(place);
    ASSERT_EQ(build(with_music).exit_code, 0);
    const Tree old_build = magazine_of(place);
    int steps = 0, mixed = 0;
    for (int step = 1;; ++step) {
        ASSERT_EQ(build(with_music).exit_code, 0);
        KitRun r;
        {
            const ScopedEnv kill_at("VORXKIT_KILL_AT_STEP", std::to_string(step));
            r = build(without);
        }
        if (r.exit_code == 0) break;
        ++steps;
        SCOPED_TRACE("killed at step " + std::to_string(step));
        const Tree now = magazine_of(place);
        const KitRun check = vorxkit({"check", place.string()});
        if (now == old_build || now == new_build) {
            EXPECT_EQ(check.exit_code, 0) << check.out;
        } else {
            ++mixed;
            EXPECT_EQ(check.exit_code, 1) << check.out;
            EXPECT_NE(check.out.find("not of the build that wrote"), std::string::npos) << check.out;
        }
        {
            const ScopedEnv full_at("VORXKIT_FULL_AT_WRITE", "1");
            EXPECT_EQ(build(without).exit_code, 1);
        }
        const Tree after = magazine_of(place);
        EXPECT_TRUE(after == old_build || after == new_build);
        EXPECT_EQ(vorxkit({"check", place.string()}).exit_code, 0);
    }
    EXPECT_GE(steps, 4);
    EXPECT_GE(mixed, 1);
    RecordProperty("steps", steps);
    RecordProperty("mixed", mixed);
    ASSERT_EQ(build(without).exit_code, 0);
    EXPECT_EQ(magazine_of(place), new_build);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(place)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".vorxkit-built", "vorx.AVD", "vorx.cfg"}));
}

// Exports into one folder started together all succeed, the last one whole in place, nothing
// left beside it.
TEST(OutputFaults, ExportsSideBySideIntoOneFolderAllSucceed) {
    TwoIssues t;
    const Writer& w = writers()[0];
    const Tree a = reference(t, w, "a"), b = reference(t, w, "b");
    const fs::path place = t / w.place;
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    std::vector<pid_t> running;
    for (int i = 0; i < 24; ++i) {
        std::vector<std::string> argv = w.args(t, i % 2 ? "b" : "a", place);
        argv.insert(argv.begin(), (build_dir() / "vorxkit").string());
        running.push_back(start_process(argv, {null, null, null}));
    }
    int failed = 0;
    for (pid_t pid : running) failed += wait_process(pid) != 0;
    ::close(null);
    EXPECT_EQ(failed, 0);
    const Tree now = tree_of(place);
    EXPECT_TRUE(now == a || now == b);
    EXPECT_EQ(left_beside(t.path()), std::vector<std::string>{});
}

// A write that fails as on a full disk, early or late: the run fails saying so, never takes it
// for a magazine that cannot be read, and the old output stays as it was with nothing beside.
TEST(OutputFaults, AFullDiskKeepsTheOldOutput) {
    TwoIssues t;
    for (const Writer& w : writers()) {
        // A zip's bytes are written by libzip, out of the fault injector's reach.
        if (fs::path(w.place).extension() == ".zip") continue;
        SCOPED_TRACE(w.name);
        const Tree old_output = reference(t, w, "a"), new_output = reference(t, w, "b");
        const fs::path place = t / w.place;
        ASSERT_EQ(vorxkit(w.args(t, "a", place)).exit_code, 0);
        int failures = 0;
        for (const int write : {1, 2, 5, 9, 14, 20, 40, 80}) {
            SCOPED_TRACE("full at write " + std::to_string(write));
            KitRun r;
            {
                const ScopedEnv full_at("VORXKIT_FULL_AT_WRITE", std::to_string(write));
                r = vorxkit(w.args(t, "b", place));
            }
            if (r.exit_code == 0) {
                EXPECT_EQ(tree_of(place), new_output);
                ASSERT_EQ(vorxkit(w.args(t, "a", place)).exit_code, 0);
                continue;
            }
            ++failures;
            EXPECT_EQ(r.exit_code, 1) << r.err;
            EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("skipped"), std::string::npos) << r.err;
            EXPECT_EQ(tree_of(place), old_output);
            EXPECT_EQ(left_beside(t.path()), std::vector<std::string>{});
        }
        EXPECT_GE(failures, 3);
        fs::remove_all(place);
    }
}

// Every writing command takes a folder of the longest name a file system allows (255 bytes),
// whatever it makes beside it.
TEST(OutputFaults, AFolderNameOf250BytesIsWritten) {
    TwoIssues t;
    const std::string long_name(250, 'n');
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.name);
        const fs::path place =
            t / "long" / w.name / (long_name + (fs::path(w.place).extension() == ".zip" ? ".zip" : ""));
        fs::create_directories(place.parent_path());
        for (int twice = 0; twice < 2; ++twice) {
            const KitRun r = vorxkit(w.args(t, "a", place));
            EXPECT_EQ(r.exit_code, 0) << r.err;
        }
        EXPECT_FALSE(tree_of(place).empty());
    }
    const KitRun r = vorxkit({"build", (t / "src-a").string(), "-o", (t / "long" / long_name).string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

// What stopped runs leave, beside an output and in the temporary folder: a folder of the
// pattern that no process holds is removed by the next run of its kind, one that a running
// process locks is left to it, and so is a name of another pattern.
TEST(OutputFaults, TheNextRunRemovesOnlyUnlockedLeftovers) {
    TwoIssues t;
    const fs::path tmp = t / "tmp", out = t / "out";
    struct Case {
        const char* what;
        fs::path where;
        std::string prefix;
        std::vector<std::string> run;
    };
    const Case cases[] = {
        {"export's staging",
         out,
         ".vorxkit-new-",
         {"export", (t / "a").string(), "-o", (out / "site").string(), "--no-reader"}},
        {"export's swap",
         out,
         ".vorxkit-old-",
         {"export", (t / "a").string(), "-o", (out / "site").string(), "--no-reader"}},
        {"the build's staging",
         out / "magazine",
         ".vorxkit-build-",
         {"build", (t / "src-a").string(), "-o", (out / "magazine").string()}},
        {"the reader's links",
         tmp,
         "vorxkit-links-",
         {"export", (t / "a").string(), "-o", (out / "linked").string(), "--web", t.web.string()}},
        {"the preview's pictures",
         tmp,
         "vorxkit-preview-",
         {"preview", (t / "a").string(), "-o", (out / "pages").string()}},
    };
    fs::create_directories(tmp);
    const ScopedEnv tmpdir("TMPDIR", tmp.string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string left = c.prefix + "Ab12Cd", held = c.prefix + "Held01", other = c.prefix + "x";
        for (const std::string& name : {left, held, other}) write_text(c.where / name / "index.html", "left");
        const int fd = ::open((c.where / held).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        const KitRun r = vorxkit(c.run);
        ::close(fd);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(c.where))
            if (e.path().filename().string().rfind(c.prefix, 0) == 0) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{held, other}));
        for (const std::string& name : {held, other}) fs::remove_all(c.where / name);
    }
}

}  // namespace
