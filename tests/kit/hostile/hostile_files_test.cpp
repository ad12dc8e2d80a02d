// The kit on hostile magazine folders: pipes, folders and links under a magazine's names, links
// at extract's targets, archives far larger than what is read of them, packed pictures whose
// codes never end, modules that are compressed, random or oversized.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "common/archive_reader.h"
#include "kit/commands/editor_commands.h"
#include "kit/formats/pictures.h"
#include "kit/hostile/allocation_count.h"
#include "kit/magazine/check.h"
#include "support/run_vorxkit.h"
#include "support/sample_copy.h"
#include "support/scoped_env.h"

namespace {

using namespace test_support;
namespace fs = std::filesystem;
using kit::Bytes;

using test_support::SampleCopy;

std::string check_output(const fs::path& dir, int* code = nullptr) {
    KitRun r = vorxkit({"check", dir.string()});
    if (code) *code = r.exit_code;
    return r.out;
}

bool has_line_starting(const std::string& out, const std::string& start) {
    return out.rfind(start, 0) == 0 || out.find("\n" + start) != std::string::npos;
}

TEST(HostileFiles, CheckNamesAPipeOrAFolderUnderEachNameAndNeverWaits) {
    for (const char* name : {"vorx.cfg", "vorx.AVD", "simply.mod"}) {
        for (const char* what : {"a named pipe", "a folder"}) {
            SCOPED_TRACE(std::string(name) + " as " + what);
            SampleCopy dir;
            fs::remove(dir / name);
            if (std::string(what) == "a folder") {
                fs::create_directory(dir / name);
            } else {
                ASSERT_EQ(::mkfifo((dir / name).c_str(), 0644), 0);
            }
            int code = 0;
            const std::string out = check_output(dir.path(), &code);
            EXPECT_EQ(code, 1);
            EXPECT_TRUE(has_line_starting(out, std::string(name) + ": is " + what + ", not a plain file")) << out;
            // Said once, not again as a missing file.
            EXPECT_EQ(out.find(std::string(name) + ": missing"), std::string::npos) << out;
        }
    }
}

TEST(HostileFiles, CheckMentionsALinkUnderAMagazinesName) {
    SampleCopy dir;
    test_support::TempDir elsewhere("vorx-shared");
    fs::rename(dir / "vorx.cfg", elsewhere / "vorx.cfg");
    fs::create_symlink(elsewhere / "vorx.cfg", dir / "vorx.cfg");
    int code = -1;
    const std::string out = check_output(dir.path(), &code);
    EXPECT_EQ(code, 0) << out;  // a link to a file is read through: no problem
    EXPECT_TRUE(has_line_starting(out, "vorx.cfg: warning: a symbolic link (to " + (elsewhere / "vorx.cfg").string() +
                                           "): the reader reads through it, and saving the setup replaces the link"))
        << out;
    // A link to nothing is a problem.
    fs::remove(elsewhere / "vorx.cfg");
    EXPECT_TRUE(has_line_starting(check_output(dir.path(), &code), "vorx.cfg: a symbolic link to ")) << out;
    EXPECT_EQ(code, 1);
}

TEST(HostileFiles, ExtractChecksEveryTargetBeforeWritingTheFirst) {
    test_support::TempDir dir("vorx-extract");
    test_support::write_bytes(dir / "vorx.AVD", kit::build_archive({{"first", test_support::bytes_of("1")},
                                                                    {"second", test_support::bytes_of("2")}}));
    fs::create_directory(dir / "out");
    test_support::write_bytes(dir / "outside", test_support::bytes_of("keep me"));
    fs::create_symlink(dir / "outside", dir / "out/SECOND");
    KitRun r = vorxkit({"extract", (dir / "vorx.AVD").string(), "-C", (dir / "out").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("out/SECOND: is a symbolic link, not a plain file; refusing to write entry SECOND"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir / "out/FIRST"));
    EXPECT_EQ(test_support::read_bytes(dir / "outside"), test_support::bytes_of("keep me"));
    // A folder at a target is refused the same way; a plain file there is replaced.
    fs::remove(dir / "out/SECOND");
    fs::create_directory(dir / "out/SECOND");
    EXPECT_EQ(vorxkit({"extract", (dir / "vorx.AVD").string(), "-C", (dir / "out").string()}).exit_code, 1);
    EXPECT_FALSE(fs::exists(dir / "out/FIRST"));
    fs::remove(dir / "out/SECOND");
    test_support::write_bytes(dir / "out/SECOND", test_support::bytes_of("old"));
    ASSERT_EQ(vorxkit({"extract", (dir / "vorx.AVD").string(), "-C", (dir / "out").string()}).exit_code, 0);
    EXPECT_EQ(test_support::read_bytes(dir / "out/SECOND"), test_support::bytes_of("2"));
}

// The sample's archive with a tail of a gigabyte (a sparse file: no disk is used).
void add_sparse_tail(const fs::path& archive, uint64_t tail) {
    const uint64_t size = fs::file_size(archive);
    ASSERT_EQ(::truncate(archive.c_str(), off_t(size + tail)), 0);
}

TEST(HostileFiles, ListAndCheckReadTheDirectoryAndTheEntriesTheyNeedOnly) {
    SampleCopy dir;
    add_sparse_tail(dir / "vorx.AVD", uint64_t(1) << 30);
    uint64_t before = allocation_count::bytes_requested();
    kit::ArchiveReader archive = kit::ArchiveReader::open(dir / "vorx.AVD");
    EXPECT_LT(allocation_count::bytes_requested() - before, 64u << 10);
    EXPECT_GT(archive.size(), uint64_t(1) << 30);
    before = allocation_count::bytes_requested();
    std::vector<kit::Problem> problems = kit::check_magazine(dir.path());
    for (const kit::Problem& p : problems) ADD_FAILURE() << p.line();
    // The whole sample's archive is about 300 KB; check reads its small entries and the module.
    const uint64_t used = allocation_count::bytes_requested() - before;
    EXPECT_LT(used, 8u << 20) << used;
    KitRun r = vorxkit({"list", (dir / "vorx.AVD").string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

// A magazine folder whose archive is far larger than the reader takes (a sparse gigabyte) is
// refused by preview before anything is copied into the temporary folder.
TEST(HostileFiles, PreviewCopiesNoArchiveBeyondTheReadersBound) {
    SampleCopy dir;
    add_sparse_tail(dir / "vorx.AVD", uint64_t(1) << 30);
    const fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    KitRun r;
    {
        const ScopedEnv tmpdir("TMPDIR", tmp.string());
        r = vorxkit({"preview", dir.path().string(), "-o", (dir / "pages").string()});
    }
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("vorx.AVD: " + std::to_string(fs::file_size(dir / "vorx.AVD")) + " bytes"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("more than the 65536 KiB the reader takes"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(tmp));
    EXPECT_FALSE(fs::exists(dir / "pages"));
}

// A packed title whose codes run on for ever (each F9 FF FF xx asks for 65,535 bytes): the
// kit decodes it as the reader does, into 64 KiB and no further.
TEST(HostileFiles, AnEndlessPackedTitleTakesBoundedMemory) {
    Bytes packed;
    while (packed.size() < 100000) packed.insert(packed.end(), {0xF9, 0xFF, 0xFF, uint8_t(packed.size())});
    uint64_t before = allocation_count::bytes_requested();
    uint64_t length = 0;
    Bytes decoded = kit::unpack(packed, nullptr, &length);
    EXPECT_LT(allocation_count::bytes_requested() - before, 2u * 65536);
    EXPECT_EQ(decoded.size(), 65536u);
    EXPECT_EQ(length, uint64_t(25000) * 65535);

    // vorxkit pictures on it, run in this program so that its allocations are counted.
    test_support::TempDir dir("vorx-packed");
    test_support::write_bytes(dir / "mag.adp", packed);
    before = allocation_count::bytes_requested();
    try {
        kit::pictures_command({(dir / "mag.adp").string(), (dir / "mag.png").string()});
        ADD_FAILURE() << "converted";
    } catch (const kit::KitError& e) {
        EXPECT_NE(std::string(e.what()).find("decodes to 1638375000 bytes, not 64768"), std::string::npos) << e.what();
    }
    // 16,384 times the input before; now what 64 KiB of picture and the input's copy take.
    EXPECT_LT(allocation_count::bytes_requested() - before, 4u * 65536 + 2 * packed.size());
    EXPECT_FALSE(fs::exists(dir / "mag.png"));
}

// A PNG of 4096 x 4096 (a few kilobytes packed) as the 640 x 27 logo: refused by its header,
// before 16 million pixels take memory.
TEST(HostileFiles, APictureOfTheWrongSizeIsRefusedBeforeItIsDecoded) {
    test_support::TempDir dir("vorx-big-png");
    test_support::write_bytes(dir / "big.png",
                              kit::encode_png_indexed(4096, 4096, std::vector<uint8_t>(4096 * 4096, 0), {{0, 0, 0}}));
    test_support::write_bytes(dir / "ega.pal", Bytes(48, 0));
    const uint64_t before = allocation_count::bytes_requested();
    try {
        kit::pictures_command(
            {"--palette", (dir / "ega.pal").string(), (dir / "big.png").string(), (dir / "logo.raw").string()});
        ADD_FAILURE() << "converted";
    } catch (const kit::KitError& e) {
        EXPECT_NE(std::string(e.what()).find("the logo is 640 x 27, the picture is 4096 x 4096"), std::string::npos)
            << e.what();
    }
    const uint64_t used = allocation_count::bytes_requested() - before;
    EXPECT_LT(used, 2 * fs::file_size(dir / "big.png") + (64u << 10)) << used;
    // The same file as a palette picture.
    try {
        kit::pictures_command({(dir / "big.png").string(), (dir / "ega2.pal").string()});
        ADD_FAILURE() << "converted";
    } catch (const kit::KitError& e) {
        EXPECT_NE(std::string(e.what()).find("a palette picture of 4096 x 4096"), std::string::npos) << e.what();
    }
    // A text source far over what an article holds is not read at all.
    test_support::write_bytes(dir / "huge.txt", Bytes(2u << 20, 'a'));
    KitRun r = vorxkit({"text", (dir / "huge.txt").string(), (dir / "HUGE.TXT").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("huge.txt: 2097152 bytes, more than the 1048576 read here"), std::string::npos) << r.err;
}

struct BadModule {
    const char* name;
    std::function<void(const fs::path&)> make;  // writes simply.mod
    const char* reason;
};

const BadModule bad_modules[] = {
    {"compressed",
     [](const fs::path& mod) {
         const std::string cmd = "gzip -c '" + (sample_dir() / "simply.mod").string() + "' > '" + mod.string() + "'";
         ASSERT_EQ(std::system(cmd.c_str()), 0);
     },
     "simply.mod: not playable: compressed (gzip)"},
    {"random bytes",
     [](const fs::path& mod) {
         std::mt19937 random(17);
         Bytes b(4000);
         for (uint8_t& v : b) v = uint8_t(random());
         test_support::write_bytes(mod, b);
     },
     "simply.mod: not playable: not a module format libxmp knows"},
    {"over 16 MiB",
     [](const fs::path& mod) {
         fs::copy_file(sample_dir() / "simply.mod", mod, fs::copy_options::overwrite_existing);
         ASSERT_EQ(::truncate(mod.c_str(), off_t(16u << 20) + 1), 0);
     },
     "simply.mod: not playable: 16777217 bytes, more than the 16 MiB the player loads"},
};

TEST(HostileFiles, CheckAndBuildRefuseAModuleThePlayerCannotPlay) {
    for (const BadModule& m : bad_modules) {
        SCOPED_TRACE(m.name);
        SampleCopy dir;
        m.make(dir / "simply.mod");
        int code = 0;
        const std::string out = check_output(dir.path(), &code);
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(has_line_starting(out, m.reason)) << out;
        EXPECT_NE(out.find("the reader stays silent (and vorx.cfg plays music: sound device 7)"), std::string::npos);
        // build: the manifest's music line, the module's file, the same reason.
        test_support::TempDir src("vorx-src");
        fs::copy(build_dir() / "sample-src", src.path(), fs::copy_options::recursive);
        fs::copy_file(dir / "simply.mod", src / "simply.mod", fs::copy_options::overwrite_existing);
        KitRun b = vorxkit({"build", src.path().string(), "-o", (src / "out").string()});
        EXPECT_EQ(b.exit_code, 1);
        EXPECT_NE(b.err.find("magazine.txt: line 13: " + (src / "simply.mod").string() + ": not playable: " +
                             std::string(m.reason).substr(std::string("simply.mod: not playable: ").size())),
                  std::string::npos)
            << b.err;
        EXPECT_FALSE(fs::exists(src / "out"));
    }
}

}  // namespace
