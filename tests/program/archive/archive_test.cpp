// The archive reader on a machine: entries of vorx.AVD found by name and read piece by piece.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "kit/formats/archive_writer.h"
#include "program/archive/archive.h"
#include "program/state.h"
#include "support/magazine.h"
#include "support/program_run.h"

namespace {

using kit::Bytes;
using kit::DirectoryRecord;
using test_support::bytes_of;
using test_support::TempDir;
using vorx::ArchiveHandle;
using vorx::pascal;
using vorx::state;

// The body runs as the program on a machine whose DOS directory is dir; it ends with exit code 0.
std::function<void()> body;
// run_program is given the address of a plain function, which cannot carry captures, so the test's
// lambda travels through body. An ASSERT that fails in the lambda returns from the lambda alone;
// the program then still ends with code 0.
void run_body() {
    body();
    machine::exit_program(0);
}

// What one run left behind: the exit code, the text the program put on the console and the whole
// trace as one string.
struct Outcome {
    int exit_code;
    std::string console;
    std::string trace;
};

// Sets body before the run starts, since run_body calls whatever body holds. Mouse, player and
// sound are switched off, and the trace goes to a temporary file that is read back once the run is
// over.
Outcome run_in(const TempDir& dir, std::function<void()> f) {
    body = std::move(f);
    std::FILE* trace = std::tmpfile();
    machine::MachineOptions options;
    options.directory = dir.path().string();
    options.mouse = false;
    options.player = false;
    options.sound = false;
    options.trace = trace;
    test_support::ProgramRun r = test_support::run_program(&run_body, options);
    std::string text;
    // After the run the file position stands behind the last trace line; without the rewind the
    // loop below would meet the end at once.
    std::rewind(trace);
    // c is an int so that a byte 0xFF in the trace stays distinct from EOF.
    for (int c; (c = std::fgetc(trace)) != EOF;) text += char(c);
    std::fclose(trace);
    return {r.exit_code, r.console, text};
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The console is compared as a whole, so bells and line ends matter: three bells follow this
// message, four follow the next. Several failures in one run show up as the message repeated.
const std::string missing_archive = "Dysk wirtualny nie istnieje\r\n\a\r\n\a\r\n\a\r\n";
const std::string missing_entry = "Plik nie istnieje na dysku\r\n\a\r\n\a\r\n\a\r\n\a\r\n";

// An archive of raw records over a payload that starts right after the directory.
void write_raw(const TempDir& dir, const std::vector<DirectoryRecord>& records, const Bytes& payload,
               int last_record = -1) {
    test_support::write_bytes(dir / "vorx.AVD", kit::build_raw_archive(records, payload, last_record));
}

// The payload begins after 2 leading bytes and 21 bytes per record: a length byte, 12 name
// characters, and 4 bytes each for offset and size. Four records put it at 2 + 84 = 86.
int32_t payload_at(size_t records) { return int32_t(2 + 21 * records); }

// The wanted name is upper-cased before the comparison but the stored one is not, so "lower.raw"
// is looked up as LOWER.RAW and misses its own record. The two DUP records have the same size, so
// the offset alone tells which was taken: 91 for the first, 86 for the second.
TEST(ArchiveOpen, FindsUpperCasedNamesOnlyAndTheFirstMatch) {
    TempDir dir;
    int32_t base = payload_at(4);
    write_raw(dir,
              {{"FNT.FNT", 7, base, 3}, {"lower.raw", 9, base + 3, 2}, {"DUP", 3, base + 5, 1}, {"DUP", 3, base, 1}},
              bytes_of("abcdefgh"));
    // open_entry gives 1 for a found entry and -3 for a missing one. Offset and size are 0 in the
    // failing cases because the handle starts zeroed and a failed open leaves it so.
    struct Case {
        const char* name;
        int32_t result, offset, size;
    };
    const Case cases[] = {
        {"fnt.fnt", 1, base, 3}, {"FnT.fNt", 1, base, 3}, {"FNT.FNT", 1, base, 3},
        {"lower.raw", -3, 0, 0},                                                    // stored in lower case: never found
        {"fnt.fn", -3, 0, 0},    {"fnt.fnt ", -3, 0, 0},  {"dup", 1, base + 5, 1},  // the record nearer the start wins
    };
    Outcome o = run_in(dir, [&] {
        for (const Case& c : cases) {
            ArchiveHandle h{};
            EXPECT_EQ(vorx::open_entry(h, pascal(c.name), pascal("vorx")), c.result) << c.name;
            EXPECT_EQ(h.offset, c.offset) << c.name;
            EXPECT_EQ(vorx::entry_size(h), c.size) << c.name;
            EXPECT_EQ(h.position, 0) << c.name;
            if (c.result == 1) {
                // The handle carries the archive's file name, upper-cased and with its extension;
                // read_entry finds the file again through this name.
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.archive_name.chars), h.archive_name.length),
                          "VORX.AVD");
            }
        }
    });
    EXPECT_EQ(o.exit_code, 0);
    // Each of the three failing cases prints its message once, and a successful open prints
    // nothing.
    EXPECT_EQ(o.console, missing_entry + missing_entry + missing_entry);
}

// last_record is the index of the last record, not a count. Both records point at 44 = 2 + 21 * 2,
// where the payload byte really lies, so BEYOND is missed because of the bound and not because its
// data is bad.
TEST(ArchiveOpen, LastRecordBoundsTheSearch) {
    TempDir dir;
    // last_record 0: one record, examined; the second record is outside the directory.
    write_raw(dir, {{"ONLY", 4, 44, 1}, {"BEYOND", 6, 44, 1}}, bytes_of("x"), 0);
    Outcome o = run_in(dir, [] {
        ArchiveHandle h{};
        EXPECT_EQ(vorx::open_entry(h, pascal("only"), pascal("vorx")), 1);
        EXPECT_EQ(vorx::open_entry(h, pascal("beyond"), pascal("vorx")), -3);
    });
    EXPECT_EQ(o.console, missing_entry);
}

// 'M' is 77, and as the low byte of the offset it sits right behind the twelve name characters. A
// comparison that trusted the stored length 13 would read it as the missing letter and match. The
// second record has the same twelve characters with an honest length; its offset 0, against 77,
// shows that it was the one found.
TEST(ArchiveOpen, NamesOverTwelveCharactersNeverMatch) {
    TempDir dir;
    // A record whose name length claims 13: its "13th character" is the offset's first byte.
    write_raw(dir, {{"ABCDEFGHIJKL", 13, 'M', 0}, {"ABCDEFGHIJKL", 12, 0, 0}}, {});
    Outcome o = run_in(dir, [] {
        ArchiveHandle h{};
        EXPECT_EQ(vorx::open_entry(h, pascal("abcdefghijklm"), pascal("vorx")), -3);
        EXPECT_EQ(vorx::open_entry(h, pascal("abcdefghijkl"), pascal("vorx")), 1);
        EXPECT_EQ(h.offset, 0);
    });
    EXPECT_EQ(o.console, missing_entry);
}

TEST(ArchiveOpen, ReportsAMissingArchiveAndLeavesTheHandle) {
    TempDir dir;
    Outcome o = run_in(dir, [] {
        ArchiveHandle h{};
        // Non-zero values throughout, so that a handle cleared or half filled by the failed open
        // would differ from the copy in before.
        h.archive_name.length = 3;
        std::memcpy(h.archive_name.chars, "OLD", 3);
        h.offset = 11;
        h.size = 22;
        h.position = 5;
        ArchiveHandle before = h;
        EXPECT_EQ(vorx::open_entry(h, pascal("fnt.fnt"), pascal("vorx")), -2);
        EXPECT_EQ(std::memcmp(&h, &before, sizeof h), 0);
    });
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.console, missing_archive);
}

TEST(ArchiveOpen, ReportsAMissingEntryAndClosesTheArchive) {
    TempDir dir;
    test_support::write_archive(dir.path(), {{"fnt.fnt", bytes_of("F")}});
    Outcome o = run_in(dir, [] {
        for (int i = 0; i < 3; ++i) {
            ArchiveHandle h{};
            // Only size is preset here; it must survive the failure, as the whole handle does when
            // the archive itself is missing.
            h.size = 77;
            EXPECT_EQ(vorx::open_entry(h, pascal("nothere"), pascal("vorx")), -3);
            EXPECT_EQ(h.size, 77);
        }
    });
    EXPECT_EQ(o.console, missing_entry + missing_entry + missing_entry);
    // Every open of the archive is closed again.
    EXPECT_EQ(count_of(o.trace, "int 21 AX=3D02"), 3u);
    EXPECT_EQ(count_of(o.trace, "int 21 AX=3E00"), 3u);
}

// Reads by count into page_text, whose other bytes stay 0xEE: the results, the positions after
// each read, and the bytes that arrived.
TEST(ArchiveRead, TheEndRuleOfAThousandByteEntry) {
    TempDir dir;
    Bytes entry(1000);
    // Steps of 7 make neighbouring bytes differ, so a read shifted by one is noticed. The last
    // byte, entry[999], is 6994 mod 256 = 0x52, which cannot be confused with the fill 0xEE.
    for (size_t i = 0; i < entry.size(); ++i) entry[i] = uint8_t(i * 7 + 1);
    // The neighbours on both sides make a wrong start or an overrun bring in foreign bytes.
    test_support::write_archive(dir.path(),
                                {{"before", bytes_of("xyz")}, {"big.raw", entry}, {"after", bytes_of("q")}});
    Outcome o = run_in(dir, [&] {
        uint8_t* dest = state().page_text;
        ArchiveHandle h{};
        ASSERT_EQ(vorx::open_entry(h, pascal("big.raw"), pascal("vorx")), 1);
        std::memset(dest, 0xEE, 2048);
        EXPECT_EQ(vorx::read_entry(h, dest, 512), 512);
        EXPECT_EQ(h.position, 512);
        EXPECT_EQ(std::memcmp(dest, entry.data(), 512), 0);
        EXPECT_EQ(dest[512], 0xEE);
        std::memset(dest, 0xEE, 2048);
        // 1000 - 512 = 488 bytes are left, fewer than asked for. The position then stops at 999,
        // the index of the last byte, and not at 1000.
        EXPECT_EQ(vorx::read_entry(h, dest, 512), 488);
        EXPECT_EQ(h.position, 999);
        EXPECT_EQ(std::memcmp(dest, entry.data() + 512, 488), 0);
        EXPECT_EQ(dest[488], 0xEE);
        // From position 999 one byte remains, so each further read delivers the last byte again
        // and returns 1. A caller that loops until it gets 0 would never finish on an entry that
        // has data.
        for (int i = 0; i < 3; ++i) {
            std::memset(dest, 0xEE, 2048);
            EXPECT_EQ(vorx::read_entry(h, dest, 512), 1);
            EXPECT_EQ(h.position, 999);
            EXPECT_EQ(dest[0], entry[999]);
            EXPECT_EQ(dest[1], 0xEE);
        }
    });
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.console, "");
}

// The end rule also holds when the request is met in full: 4 + 6 = 10 bytes arrive, yet the
// position is 9, not 10.
TEST(ArchiveRead, AReadEndingExactlyOnTheEndLeavesTheLastByte) {
    TempDir dir;
    test_support::write_archive(dir.path(), {{"ten", bytes_of("0123456789")}});
    run_in(dir, [] {
        uint8_t* dest = state().page_text;
        ArchiveHandle h{};
        ASSERT_EQ(vorx::open_entry(h, pascal("ten"), pascal("vorx")), 1);
        EXPECT_EQ(vorx::read_entry(h, dest, 4), 4);
        EXPECT_EQ(vorx::read_entry(h, dest, 6), 6);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(dest), 6), "456789");
        EXPECT_EQ(h.position, 9);
        // dest[0] still holds '4' from the read before; clearing it shows that the '9' below is
        // newly delivered.
        dest[0] = 0;
        EXPECT_EQ(vorx::read_entry(h, dest, 100), 1);
        EXPECT_EQ(dest[0], '9');
        // Handles are values: a copy reads on from where the original stood.
        ArchiveHandle copy{};
        ASSERT_EQ(vorx::open_entry(copy, pascal("ten"), pascal("vorx")), 1);
        ArchiveHandle second = copy;
        EXPECT_EQ(vorx::read_entry(copy, dest, 3), 3);
        EXPECT_EQ(vorx::read_entry(second, dest + 3, 2), 2);
        // "012" came through copy and "01" through second: reading through one handle does not
        // advance the other.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(dest), 5), "01201");
    });
}

TEST(ArchiveRead, AnEmptyEntryAndUnfilledHandlesDeliverNothing) {
    TempDir dir;
    test_support::write_archive(dir.path(), {{"empty", {}}, {"data", bytes_of("DATA")}});
    run_in(dir, [] {
        uint8_t* dest = state().page_text;
        std::memset(dest, 0xEE, 64);
        ArchiveHandle empty{};
        ASSERT_EQ(vorx::open_entry(empty, pascal("empty"), pascal("vorx")), 1);
        // With size 0 there is no last byte to step back to, so the position stays 0 and does not
        // become -1, however often the entry is read.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(vorx::read_entry(empty, dest, 16), 0);
            EXPECT_EQ(empty.position, 0);
        }
        ArchiveHandle cleared{};  // as a caller's handle stands after a failed open_entry
        EXPECT_EQ(vorx::read_entry(cleared, dest, 16), 0);

        // Numbers no directory record gives: nothing is read through them.
        ArchiveHandle good{};
        ASSERT_EQ(vorx::open_entry(good, pascal("data"), pascal("vorx")), 1);
        struct Bad {
            uint8_t name_length;
            int32_t offset, size, position;
        };
        // Each row spoils one number of a handle that otherwise works: a name length above 12, a
        // negative offset, a negative size, and a position before the start or at the size.
        // Position 4 of 4 is out of range because reads themselves never go past 3.
        const Bad bad[] = {{200, good.offset, 4, 0},
                           {8, -5, 4, 0},
                           {8, good.offset, -4, 0},
                           {8, good.offset, 4, -1},
                           {8, good.offset, 4, 4}};
        for (const Bad& b : bad) {
            ArchiveHandle h = good;
            h.archive_name.length = b.name_length;
            h.offset = b.offset;
            h.size = b.size;
            h.position = b.position;
            EXPECT_EQ(vorx::read_entry(h, dest, 16), 0);
            EXPECT_EQ(h.position, b.position);
        }
        // dest was filled once, before the first read, so this covers all the reads above
        // together.
        for (int i = 0; i < 64; ++i) ASSERT_EQ(dest[i], 0xEE) << "byte " << i;
    });
}

TEST(ArchiveRead, ADirectoryThatDoesNotFitTheFileStaysInsideIt) {
    TempDir dir;
    // Record 0 points past the end of the 6-byte payload, record 1 straddles it; last_record
    // announces 9 records that the file does not hold.
    int32_t base = payload_at(2);
    // base is 44 and the file ends at 50. PAST starts at 1044; EDGE starts at 48, so two of its 50
    // bytes exist.
    write_raw(dir, {{"PAST", 4, base + 1000, 50}, {"EDGE", 4, base + 4, 50}}, bytes_of("123456"), 9);
    Outcome o = run_in(dir, [&] {
        uint8_t* dest = state().page_text;
        std::memset(dest, 0xEE, 256);
        ArchiveHandle h{};
        ASSERT_EQ(vorx::open_entry(h, pascal("past"), pascal("vorx")), 1);
        // The result follows from the handle's numbers; the bytes that are not there never arrive.
        EXPECT_EQ(vorx::read_entry(h, dest, 20), 20);
        EXPECT_EQ(dest[0], 0xEE);
        ASSERT_EQ(vorx::open_entry(h, pascal("edge"), pascal("vorx")), 1);
        // The 100 bytes asked for are cut to the 50 of the record, though just "56" is there. The
        // result therefore does not say how many bytes of dest were really filled.
        EXPECT_EQ(vorx::read_entry(h, dest, 100), 50);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(dest), 2), "56");
        for (int i = 2; i < 256; ++i) ASSERT_EQ(dest[i], 0xEE) << "byte " << i;
        // last_record 9 lets the search go on behind the two real records; it must still end as an
        // ordinary miss.
        EXPECT_EQ(vorx::open_entry(h, pascal("nothere"), pascal("vorx")), -3);
    });
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.console, missing_entry);
}

TEST(ArchiveNames, UpcaseName) {
    TempDir dir;
    run_in(dir, [] {
        // Digits, the dot and the underscore pass unchanged and the length is kept; an empty name
        // stays empty.
        auto up = vorx::upcase_name(pascal("fnt.fnt_9z"));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(up.chars), up.length), "FNT.FNT_9Z");
        EXPECT_EQ(vorx::upcase_name(pascal("")).length, 0);
    });
}

TEST(ArchiveNames, TheArchiveNameKeepsTwelveCharacters) {
    // DOS cuts "magazine1.AVD" to MAGAZINE.AVD for open_entry; the handle's name, cut to 12
    // characters, is MAGAZINE1.AV, which DOS cuts to MAGAZINE.AV: the reads come from there.
    TempDir dir;
    // Both archives hold one entry with the same name and size, so the offset found in one is
    // valid in the other and the text alone shows which file was read.
    test_support::write_bytes(dir / "MAGAZINE.AVD", kit::build_archive({{"x", bytes_of("from AVD")}}));
    test_support::write_bytes(dir / "MAGAZINE.AV", kit::build_archive({{"x", bytes_of("from AV!")}}));
    run_in(dir, [] {
        ArchiveHandle h{};
        ASSERT_EQ(vorx::open_entry(h, pascal("x"), pascal("magazine1")), 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.archive_name.chars), h.archive_name.length),
                  "MAGAZINE1.AV");
        uint8_t* dest = state().page_text;
        EXPECT_EQ(vorx::read_entry(h, dest, 8), 8);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(dest), 8), "from AV!");
    });
}

}  // namespace
