// The vorxkit executable's subcommands, run as a user runs them.
#include <gtest/gtest.h>

#include "kit/formats/archive_writer.h"
#include "kit/formats/kit_files.h"
#include "support/magazine.h"
#include "support/run_vorxkit.h"

namespace {

namespace fs = std::filesystem;
using kit::Bytes;
using test_support::bytes_of;
using test_support::KitRun;
using test_support::read_bytes;
using test_support::TempDir;
using test_support::vorxkit;
using test_support::write_bytes;

// The regular files under dir, recursively, as relative paths.
std::vector<std::string> files_under(const fs::path& dir) {
    // Names come back relative to dir, so expected lists need not contain the temporary folder's
    // path. Folders are skipped: an empty one leaves no trace in the result.
    std::vector<std::string> names;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (!e.is_directory()) names.push_back(fs::relative(e.path(), dir).string());
    // Directory iteration has no guaranteed order, so without the sort the comparisons with
    // literal lists could fail from one run to the next.
    std::sort(names.begin(), names.end());
    return names;
}

// One archive goes through pack, list and extract, so each step reads what the real pack command
// wrote. The sources cover a lower-case name, a mixed-case name and a file of no bytes.
TEST(KitPack, PacksListsAndExtractsFiles) {
    TempDir d("kit");
    fs::create_directory(d / "src");
    write_bytes(d / "src/fnt.fnt", bytes_of("font!"));
    write_bytes(d / "src/Ega.Pal", Bytes(48, 7));
    write_bytes(d / "src/empty", {});
    fs::path avd = d / "vorx.AVD";
    KitRun p = vorxkit(
        {"pack", avd.string(), (d / "src/fnt.fnt").string(), (d / "src/Ega.Pal").string(), (d / "src/empty").string()});
    ASSERT_EQ(p.exit_code, 0) << p.err;

    KitRun l = vorxkit({"list", avd.string()});
    ASSERT_EQ(l.exit_code, 0) << l.err;
    // Data starts after the directory: 2 bytes plus 21 for each of the three records gives 65.
    // Each entry then follows the one before it, 65 + 5 = 70 and 70 + 48 = 118. The empty file
    // still gets a row and an offset.
    EXPECT_EQ(l.out,
              "name               offset       size\n"
              "FNT.FNT                65          5\n"
              "EGA.PAL                70         48\n"
              "EMPTY                 118          0\n");

    KitRun x = vorxkit({"extract", avd.string(), "-C", (d / "out").string()});
    ASSERT_EQ(x.exit_code, 0) << x.err;
    EXPECT_EQ(files_under(d / "out"), (std::vector<std::string>{"EGA.PAL", "EMPTY", "FNT.FNT"}));
    EXPECT_EQ(read_bytes(d / "out/FNT.FNT"), bytes_of("font!"));
    EXPECT_EQ(read_bytes(d / "out/EGA.PAL"), Bytes(48, 7));

    // The entry is asked for in lower case though it is stored as EGA.PAL, so the lookup must
    // ignore case. A separate target folder keeps the full extraction above out of the count.
    KitRun one = vorxkit({"extract", avd.string(), "ega.pal", "-C", (d / "one").string()});
    ASSERT_EQ(one.exit_code, 0) << one.err;
    EXPECT_EQ(files_under(d / "one"), std::vector<std::string>{"EGA.PAL"});
}

TEST(KitPack, RefusesBadInputAndLeavesTheOldArchive) {
    TempDir d("kit");
    fs::create_directories(d / "a");
    fs::create_directories(d / "b");
    // These two names differ only in case and become the same entry name when packed. Separate
    // folders let both exist even where the file system ignores case.
    write_bytes(d / "a/fnt.fnt", bytes_of("1"));
    write_bytes(d / "b/FNT.FNT", bytes_of("2"));
    // 8 + 1 + 4 = 13 characters, one more than an entry name may have.
    write_bytes(d / "a/thirteen.char", bytes_of("3"));
    fs::path avd = d / "vorx.AVD";
    const Bytes old = bytes_of("the old archive");
    write_bytes(avd, old);
    struct Case {
        std::vector<std::string> files;
        std::string message_part;
    };
    // Where a case has two files, the good one comes first, so the refusal has to come after an
    // acceptable input has already been seen.
    const Case cases[] = {
        {{"a/fnt.fnt", "b/FNT.FNT"}, "two entries are named FNT.FNT"},
        {{"a/fnt.fnt", "a/thirteen.char"}, "longer than 12"},
        {{"a/fnt.fnt", "a/missing"}, "cannot open"},
        {{"a"}, "is a folder, not a plain file"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"pack", avd.string()};
        for (const auto& f : c.files) args.push_back((d / f).string());
        KitRun r = vorxkit(args);
        EXPECT_EQ(r.exit_code, 1) << c.message_part;
        EXPECT_NE(r.err.find(c.message_part), std::string::npos) << r.err;
        // Checked after every case, since a refused pack must leave the existing archive byte for
        // byte as it was.
        EXPECT_EQ(read_bytes(avd), old);
    }
    // The three source files and the archive make four; a fifth would be a leftover from one of
    // the refused runs.
    EXPECT_EQ(files_under(d.path()).size(), 4u) << "a temporary file was left behind";
    // Naming no input files is a usage error, 64, while unusable input files give 1.
    EXPECT_EQ(vorxkit({"pack", avd.string()}).exit_code, 64);
}

TEST(KitExtract, NeverWritesOutsideTheTargetDirectory) {
    // The name with a zero byte needs its explicit length, because building it from the bare
    // literal would stop after the x.
    const std::string hostile[] = {"../evil", "/abs", "a\\b", ".hidden", "..", std::string("x\0y", 3), ""};
    for (const std::string& name : hostile) {
        TempDir d("kit");
        fs::path avd = d / "vorx.AVD";
        // The raw builder takes each record's name, length byte, offset and size as given, so
        // names that pack would refuse can be stored. Two records end at 2 + 2 * 21 = 44, where
        // the single data byte shared by both entries lies.
        write_bytes(avd,
                    kit::build_raw_archive({{"GOOD", 4, 44, 1}, {name, uint8_t(name.size()), 44, 1}}, bytes_of("!")));
        fs::create_directory(d / "deep");
        // The target lies two levels down, so a file written for ../evil would land in deep, still
        // under d, where the listing below would find it.
        KitRun r = vorxkit({"extract", avd.string(), "-C", (d / "deep/out").string()});
        EXPECT_EQ(r.exit_code, 1) << vorx::quoted_text(name);
        EXPECT_NE(r.err.find("refusing entry"), std::string::npos) << r.err;
        // GOOD must be absent as well: one refused name stops the whole extraction before anything
        // is written.
        EXPECT_EQ(files_under(d.path()), std::vector<std::string>{"vorx.AVD"}) << vorx::quoted_text(name);
    }
}

TEST(KitExtract, RefusesMissingEntriesAndDataOutsideTheArchive) {
    TempDir d("kit");
    fs::path avd = d / "vorx.AVD";
    // The archive is 44 + 2 = 46 bytes long. A covers 44 to 46 and fits exactly, while B would run
    // from 45 to 145.
    write_bytes(avd, kit::build_raw_archive({{"A", 1, 44, 2}, {"B", 1, 45, 100}}, bytes_of("ab")));
    KitRun missing = vorxkit({"extract", avd.string(), "a", "nope", "-C", (d / "o").string()});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("no entry 'nope'"), std::string::npos) << missing.err;
    KitRun outside = vorxkit({"extract", avd.string(), "-C", (d / "o").string()});
    EXPECT_EQ(outside.exit_code, 1);
    EXPECT_NE(outside.err.find("outside the archive"), std::string::npos) << outside.err;
    // Both runs above share the folder o, so this covers the missing name as well as the bad
    // range. A is sound in itself and was requested each time.
    EXPECT_FALSE(fs::exists(d / "o/A")) << "wrote a file before every entry was checked";
    // Listing is more lenient than extracting: it still prints the row of the bad entry, marked,
    // and reports the problem through the exit code.
    KitRun listed = vorxkit({"list", avd.string()});
    EXPECT_EQ(listed.exit_code, 1);
    EXPECT_NE(listed.out.find("B                      45        100  (outside the archive)"), std::string::npos)
        << listed.out;
}

TEST(KitList, RefusesATruncatedDirectory) {
    TempDir d("kit");
    Bytes a = kit::build_archive({{"a", {}}, {"b", {}}});
    // Two empty entries take 44 bytes, all directory. Cutting at 30 leaves the count and the first
    // record, which ends at 23, but only 7 bytes of the second.
    a.resize(30);
    write_bytes(d / "x.avd", a);
    KitRun r = vorxkit({"list", (d / "x.avd").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("announces 2 directory records"), std::string::npos) << r.err;
}

TEST(KitConfig, WritesTheTwelveBytesOfTheFlags) {
    TempDir d("kit");
    fs::path cfg = d / "vorx.cfg";
    // Values are given both as a separate argument and after an equals sign, and in decimal as
    // well as hexadecimal, so one run covers every accepted spelling used here.
    KitRun r = vorxkit({"config", "--sound-device", "6", "--rate-value=54", "--dma", "5", "--irq", "10", "--port",
                        "0x2A0", "--colour-scheme", "9", "-o", cfg.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Six 16-bit words, low byte first, in the order that --show prints them: port 0x2A0 becomes
    // A0 02.
    EXPECT_EQ(read_bytes(cfg), (Bytes{6, 0, 54, 0, 5, 0, 10, 0, 0xA0, 0x02, 9, 0}));
    ASSERT_EQ(vorxkit({"config", "-o", cfg.string()}).exit_code, 0);
    // With no flags the defaults are written over the previous file, so nothing carries over from
    // it: 0x012A is rate 298.
    EXPECT_EQ(read_bytes(cfg), (Bytes{0, 0, 0x2A, 0x01, 1, 0, 7, 0, 0x20, 0x02, 0, 0}));
    KitRun shown = vorxkit({"config", "--show", cfg.string()});
    EXPECT_EQ(shown.out, "sound_device 0\nrate_value 298\ndma 1\nirq 7\nport 0x220\ncolour_scheme 0\n");
    // The device alone: the rate its setup stores.
    ASSERT_EQ(vorxkit({"config", "--sound-device", "7", "-o", cfg.string()}).exit_code, 0);
    EXPECT_EQ(read_bytes(cfg), (Bytes{7, 0, 0xE0, 0xAB, 1, 0, 7, 0, 0x20, 0x02, 0, 0}));  // 44000
    ASSERT_EQ(vorxkit({"config", "--sound-device", "3", "-o", cfg.string()}).exit_code, 0);
    EXPECT_EQ(read_bytes(cfg), (Bytes{3, 0, 0x2A, 0x01, 1, 0, 7, 0, 0x20, 0x02, 0, 0}));  // 298
}

TEST(KitConfig, RefusesBadFlagsAndKeepsTheOldFile) {
    TempDir d("kit");
    fs::path cfg = d / "vorx.cfg";
    const Bytes old = bytes_of("old config file");
    write_bytes(cfg, old);
    // 65536 is one more than a 16-bit word can hold. The others are a negative number, a word, a
    // prefix without digits, an unknown flag, a missing value and trailing letters.
    const std::vector<std::vector<std::string>> bad = {
        {"--irq", "65536"}, {"--irq", "-1"}, {"--dma", "seven"}, {"--port", "0x"},
        {"--volume", "3"},  {"--irq"},       {"--irq", "12x"},
    };
    // Taken by value because the loop adds the command and the output path to its own copy. After
    // the insertion args[1] is the flag under test.
    for (auto args : bad) {
        args.insert(args.begin(), "config");
        args.push_back("-o");
        args.push_back(cfg.string());
        KitRun r = vorxkit(args);
        EXPECT_NE(r.exit_code, 0) << args[1];
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(read_bytes(cfg), old);
    }
    EXPECT_EQ(vorxkit({"config", "--irq", "3"}).exit_code, 64) << "no output file named";
}

TEST(KitHelp, EveryCommandDescribesItself) {
    TempDir d("kit");
    for (std::string cmd : {"pack", "list", "extract", "config"}) {
        KitRun r = vorxkit({cmd, "--help"});
        EXPECT_EQ(r.exit_code, 0) << cmd;
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        EXPECT_EQ(r.out.rfind("usage: vorxkit " + cmd, 0), 0u) << r.out;
    }
    KitRun top = vorxkit({"--help"});
    EXPECT_EQ(top.exit_code, 0);
    EXPECT_NE(top.out.find("extract"), std::string::npos);
    // Usage errors exit 64, as the reader's bad command line does, with the usage line.
    EXPECT_EQ(vorxkit({"frobnicate"}).exit_code, 64);
    EXPECT_EQ(vorxkit({}).exit_code, 64);
    for (std::string cmd : {"pack", "list", "extract", "text", "build", "check", "font", "contents"}) {
        KitRun r = vorxkit({cmd, "--no-such-option"});
        EXPECT_EQ(r.exit_code, 64) << cmd;
        EXPECT_EQ(r.err.rfind("vorxkit " + cmd + ": ", 0), 0u) << r.err;
        // The usage line must follow the error message on a line of its own; the space after the
        // name keeps a longer command name from matching.
        EXPECT_NE(r.err.find("\nusage: vorxkit " + cmd + " "), std::string::npos) << r.err;
    }
}

}  // namespace

namespace {

TEST(KitFiles, ReplacesOnlyPlainFiles) {
    TempDir d("kit");
    fs::create_directories(d / "folder");
    write_bytes(d / "real", bytes_of("kept"));
    // The link points to a plain file, so a writer that followed it would change real, and one
    // that renamed over it would destroy the link. The checks after the loop catch both.
    fs::create_symlink(d / "real", d / "link");
    for (const char* target : {"folder", "link"}) {
        EXPECT_THROW(kit::write_file_atomic(d / target, bytes_of("new")), kit::KitError) << target;
    }
    EXPECT_TRUE(fs::is_directory(d / "folder"));
    EXPECT_TRUE(fs::is_symlink(d / "link"));
    EXPECT_EQ(read_bytes(d / "real"), bytes_of("kept"));
    kit::write_file_atomic(d / "real", bytes_of("new"));
    EXPECT_EQ(read_bytes(d / "real"), bytes_of("new"));
}

}  // namespace
