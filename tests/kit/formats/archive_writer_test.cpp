/*
 * Pins down the byte layout of magazine archives and configuration files, and the refusals around
 * them. Archives are built in memory, read back through the directory, and single entries are then
 * taken out by their directory record. The raw builder writes fields unchecked, so the tests can
 * produce directories that the normal builder would not. The last test goes through real files in
 * a temporary magazine.
 */
#include <gtest/gtest.h>

#include "kit/formats/archive_writer.h"
#include "kit/formats/config_writer.h"
#include "support/magazine.h"

namespace {

using kit::Bytes;
using test_support::bytes_of;

TEST(ArchiveWriter, LaysOutHeaderDirectoryAndData) {
    Bytes a = kit::build_archive({{"fnt.fnt", bytes_of("ABC")}, {"x", bytes_of("Z")}});
    // The header stores the index of the last record, so two records give 1. A record takes 21
    // bytes: name length, 12 name bytes padded with zeros, 32-bit offset, 32-bit size. Data
    // therefore starts at 2 + 2 * 21 = 44, and the second entry at 44 + 3 = 47.
    Bytes expected = {1, 0,  // last_record: two records
                      7, 'F', 'N', 'T', '.', 'F', 'N', 'T', 0, 0, 0, 0,  0, 44, 0, 0, 0, 3, 0, 0,   0,   1,   'X',
                      0, 0,   0,   0,   0,   0,   0,   0,   0, 0, 0, 47, 0, 0,  0, 1, 0, 0, 0, 'A', 'B', 'C', 'Z'};
    EXPECT_EQ(a, expected);
}

TEST(ArchiveWriter, ReadsBackWhatItWrote) {
    // 70000 does not fit in 16 bits, so the upper half of the size field is exercised too.
    Bytes big(70000, 0x5A);
    Bytes a = kit::build_archive({{"Artspis.dat", bytes_of("one")}, {"empty", {}}, {"big.raw", big}});
    auto dir = kit::read_directory(a);
    ASSERT_EQ(dir.size(), 3u);
    EXPECT_EQ(dir[0].name, "ARTSPIS.DAT");
    EXPECT_EQ(dir[1].size, 0);
    EXPECT_EQ(kit::entry_data(a, dir[0]), bytes_of("one"));
    EXPECT_EQ(kit::entry_data(a, dir[2]), big);
    ASSERT_NE(kit::find_entry(dir, "big.RAW"), nullptr);
    EXPECT_EQ(kit::find_entry(dir, "big.RAW")->offset, dir[2].offset);
    EXPECT_EQ(kit::find_entry(dir, "missing"), nullptr);
}

TEST(ArchiveWriter, RefusesNamesTheReaderCouldNotFindOrExtractSafely) {
    struct Case {
        std::string name;
        std::string message_part;
    };
    const Case cases[] = {
        {"", "empty"},
        {"thirteen.char", "longer than 12"},
        {"a/b", "path separator"},
        {"a\\b", "path separator"},
        {".hidden", "begins with '.'"},
        {"a..b", "'..'"},
        {"sp ace", "printable ASCII"},
        {"\xA2.txt", "printable ASCII"},
        {std::string("a\0b", 3), "printable ASCII"},
    };
    for (const Case& c : cases) {
        try {
            kit::build_archive({{c.name, bytes_of("x")}});
            ADD_FAILURE() << "accepted '" << c.name << "'";
        } catch (const kit::KitError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // Exactly 12 characters still fit the name field; the 13 of "thirteen.char" above do not.
    EXPECT_EQ(kit::stored_name("twelve.chars"), "TWELVE.CHARS");
}

TEST(ArchiveWriter, RefusesDuplicateNamesAndAnEmptyArchive) {
    // Names are stored in upper case, so these two would become the same entry.
    EXPECT_THROW(kit::build_archive({{"a.raw", {}}, {"A.RAW", {}}}), kit::KitError);
    EXPECT_THROW(kit::build_archive({}), kit::KitError);
}

TEST(ArchiveWriter, ReadDirectoryRefusesATruncatedDirectory) {
    Bytes a = kit::build_archive({{"a", {}}, {"b", {}}});
    // One byte short of the 44 that the header and two records need.
    a.resize(2 + 21 + 20);
    EXPECT_THROW(kit::read_directory(a), kit::KitError);
    EXPECT_THROW(kit::read_directory(Bytes{0}), kit::KitError);
}

TEST(ArchiveWriter, EntryDataRefusesRangesOutsideTheFile) {
    Bytes payload = bytes_of("0123456789");
    // With one record the payload fills bytes 23 to 32 of a 33-byte file. The cases are a negative
    // offset, a negative size, an end at 40, and an offset plus size that overflows a signed
    // 32-bit sum.
    const std::pair<int32_t, int32_t> bad[] = {{-1, 2}, {0, -1}, {30, 10}, {25, 0x7FFFFFFF}};
    for (auto [offset, size] : bad) {
        Bytes a = kit::build_raw_archive({{"X", 1, offset, size}}, payload);
        EXPECT_THROW(kit::entry_data(a, kit::read_directory(a)[0]), kit::KitError) << offset << " " << size;
    }
    // The range ends exactly at the end of the file, which is still allowed.
    Bytes a = kit::build_raw_archive({{"X", 1, 23, 10}}, payload);
    EXPECT_EQ(kit::entry_data(a, kit::read_directory(a)[0]), payload);
}

TEST(ArchiveWriter, RawArchiveWritesWhatItIsGiven) {
    // The last argument overrides the header's record index. The length byte stays 13 although
    // only 12 characters of the name are written.
    Bytes a = kit::build_raw_archive({{"lower", 5, 100, 7}, {"LONGERNAMEXYZ", 13, 0, 0}}, {}, 7);
    ASSERT_EQ(a.size(), 2u + 42u);
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(a[2], 5);
    EXPECT_EQ(std::string(a.begin() + 3, a.begin() + 8), "lower");
    EXPECT_EQ(a[2 + 21], 13);
    EXPECT_EQ(std::string(a.begin() + 24, a.begin() + 36), "LONGERNAMEXY");
}

TEST(ConfigWriter, WritesSixLittleEndianWords) {
    auto b = kit::config_bytes({3, 54, 5, 10, 0x2B0, 9});
    const std::array<uint8_t, 12> expected = {3, 0, 54, 0, 5, 0, 10, 0, 0xB0, 0x02, 9, 0};
    EXPECT_EQ(b, expected);
    // Left-out fields take the defaults of the structure, not zeros: the second word is 0x12A, for
    // example.
    auto d = kit::config_bytes({});
    const std::array<uint8_t, 12> dialog_no_music = {0, 0, 0x2A, 0x01, 1, 0, 7, 0, 0x20, 0x02, 0, 0};
    EXPECT_EQ(d, dialog_no_music);
}

TEST(ConfigWriter, ParsesTheFirstTwelveBytes) {
    // ABE0h is 44000, above the signed 16-bit range, so the word must not be read as negative. The
    // thirteenth byte is ignored.
    Bytes b = {7, 0, 0xE0, 0xAB, 1, 0, 5, 0, 0x40, 0x02, 4, 0, 0xFF};
    kit::Config c = kit::parse_config(b);
    EXPECT_EQ(c.sound_device, 7);
    EXPECT_EQ(c.rate_value, 44000);
    EXPECT_EQ(c.io_port, 0x240);
    EXPECT_EQ(c.colour_scheme, 4);
    EXPECT_THROW(kit::parse_config(Bytes(11, 0)), kit::KitError);
}

TEST(TestMagazine, WritesConfigAndArchive) {
    std::filesystem::path where;
    {
        // The inner scope ends the magazine's life before the last check, which expects its
        // directory to be gone.
        test_support::Magazine mag({.sound_device = 6}, {{"fnt.fnt", bytes_of("F")}});
        where = mag.path();
        Bytes cfg = test_support::read_bytes(mag.config_file());
        ASSERT_EQ(cfg.size(), 12u);
        EXPECT_EQ(cfg[0], 6);
        auto dir = kit::read_directory(test_support::read_bytes(mag.archive_file()));
        EXPECT_EQ(dir.at(0).name, "FNT.FNT");
    }
    EXPECT_FALSE(std::filesystem::exists(where));
}

}  // namespace
