/*
 * Writes pictures, sound and console text into temporary folders and checks the files by decoding
 * them or by reading bytes at fixed places. Pictures go out through write_png and come back
 * through read_png, to be compared with the colours picture_rgb gives. A WavWriter is opened,
 * written to and then closed, by a call or by its destructor, and its file is read after that.
 * Failures come back as false with a message in the caller's string.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/shared/console_output.h"
#include "host/shared/png_file.h"
#include "host/shared/wav_file.h"
#include "kit/formats/png_image.h"
#include "support/magazine.h"

namespace {

using test_support::TempDir;

// Little-endian, as WAV headers are. Each byte is widened before its shift, so a top byte of 80
// hex or more does not overflow an int. There is no range check: callers assert the file's size
// first.
uint32_t u32(const kit::Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t u16(const kit::Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// Pictures of each size and kind, written and decoded again: the same colours pixel for pixel,
// as an 8-bit indexed PNG of the colours shown (colour type 3) unless more than 256 are shown.
struct PngCase {
    int width, height, colours;
    int palettes;            // the colours changed as the picture was drawn: palettes from rows h/n, 2h/n, ...
    uint8_t colour_type;     // in the file's header: 3 indexed, 2 RGB
    size_t palette_entries;  // in its PLTE chunk
};

TEST(PngFile, ReadsBackPixelForPixel) {
    // The palette entries are colours times palettes: 16 x 3 = 48 still fits an 8-bit index, while
    // 256 x 2 = 512 does not, so that picture becomes RGB and has no count to check. The single
    // pixel still gets all 16 entries.
    const PngCase cases[] = {
        {640, 350, 16, 1, 3, 16}, {320, 200, 256, 1, 3, 256}, {720, 400, 16, 3, 3, 48},
        {640, 350, 256, 2, 2, 0}, {1, 1, 16, 1, 3, 16},
    };
    TempDir dir;
    for (const PngCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " + std::to_string(c.palettes));
        machine::Picture p;
        p.width = c.width;
        p.height = c.height;
        p.colours = c.colours;
        p.pixels.resize(size_t(c.width) * size_t(c.height));
        // The i / 1000 term keeps the rows from being alike: 640 x 7 = 4480 is a multiple of 16,
        // so without it each row of the first picture would repeat the one above.
        for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = uint8_t((i * 7 + i / 1000) % size_t(c.colours));
        p.palettes.resize(size_t(c.palettes));
        for (int k = 0; k < c.palettes; ++k) {
            // Rounds down: three palettes over 400 rows start at rows 0, 133 and 266.
            p.palettes[size_t(k)].first_row = k * c.height / c.palettes;
            for (size_t i = 0; i < 768; ++i)
                p.palettes[size_t(k)].rgb[i] = uint8_t(i * size_t(5 + 2 * k) + size_t(k) * 77 + 1);
        }
        const std::vector<uint8_t> rgb = machine::picture_rgb(p);
        std::string error;
        auto file = dir / "p.png";
        ASSERT_TRUE(host::write_png(file.string(), p, error)) << error;
        const kit::Bytes bytes = test_support::read_bytes(file);
        ASSERT_GT(bytes.size(), 41u);
        // The signature takes 8 bytes, the chunk's length and type 8, and width and height 8,
        // which puts the bit depth at 24 and the colour type at 25.
        EXPECT_EQ(bytes[24], 8) << "bit depth";
        EXPECT_EQ(bytes[25], c.colour_type);
        if (c.colour_type == 3) {
            // PLTE follows the 13-byte IHDR chunk: its length, then "PLTE".
            EXPECT_EQ(std::string(bytes.begin() + 37, bytes.begin() + 41), "PLTE");
            // PNG lengths are big-endian, three bytes to an entry: 256 entries are 768, stored as
            // 03 00 in the two low bytes read here.
            EXPECT_EQ(size_t(bytes[35]) << 8 | bytes[36], 3 * c.palette_entries);
        }
        kit::Image back = kit::read_png(file);
        ASSERT_EQ(back.width, c.width);
        ASSERT_EQ(back.height, c.height);
        ASSERT_EQ(back.pixels.size(), size_t(c.width) * size_t(c.height));
        // Compares raw bytes, which relies on kit::Rgb being three packed bytes in the order
        // picture_rgb uses.
        EXPECT_EQ(std::memcmp(back.pixels.data(), rgb.data(), rgb.size()), 0);
    }
}

TEST(PngFile, ReportsWhatCannotBeWritten) {
    TempDir dir;
    // The picture itself is complete, so the missing folder is the one thing that can fail.
    machine::Picture p{2, 2, 16, std::vector<uint8_t>(4, 9), std::vector<machine::Picture::Palette>(1)};
    std::string error;
    std::string missing = (dir / "no" / "such" / "dir.png").string();
    EXPECT_FALSE(host::write_png(missing, p, error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;

    machine::Picture empty;
    EXPECT_FALSE(host::write_png((dir / "e.png").string(), empty, error));
    EXPECT_FALSE(std::filesystem::exists(dir / "e.png"));
}

TEST(WavFile, HeaderStatesFormatAndSizes) {
    TempDir dir;
    auto file = dir / "s.wav";
    host::WavWriter wav;
    std::string error;
    ASSERT_TRUE(wav.open(file.string(), error)) << error;
    // The values take in both ends of the 16-bit range, and 0x1234 would show swapped bytes. Two
    // writes make the header's sizes a sum: 4 + 2 samples of two bytes are 12.
    std::vector<int16_t> a = {1, -1, 0x1234, -32768};
    std::vector<int16_t> b = {32767, 2};
    ASSERT_TRUE(wav.write(a.data(), a.size(), error));
    ASSERT_TRUE(wav.write(b.data(), b.size(), error));
    ASSERT_TRUE(wav.close(error)) << error;

    kit::Bytes bytes = test_support::read_bytes(file);
    ASSERT_EQ(bytes.size(), 44u + 12u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 56 - 8 = 48.
    EXPECT_EQ(u32(bytes, 4), 36u + 12u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(bytes, 16), 16u);
    EXPECT_EQ(u16(bytes, 20), 1);       // PCM
    EXPECT_EQ(u16(bytes, 22), 2);       // stereo
    EXPECT_EQ(u32(bytes, 24), 44100u);  // samples a second
    EXPECT_EQ(u32(bytes, 28), 44100u * 4);
    EXPECT_EQ(u16(bytes, 32), 4);
    EXPECT_EQ(u16(bytes, 34), 16);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(u32(bytes, 40), 12u);
    const int16_t all[] = {1, -1, 0x1234, -32768, 32767, 2};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(int16_t(u16(bytes, 44 + 2 * i)), all[i]) << i;
}

TEST(WavFile, AnEmptyRunIsAValidFile) {
    TempDir dir;
    auto file = dir / "silent.wav";
    {
        // The inner block ends the writer before the file is read, so the destructor has to finish
        // the header without a call to close.
        host::WavWriter wav;
        std::string error;
        ASSERT_TRUE(wav.open(file.string(), error));
    }  // closed by its destructor
    kit::Bytes bytes = test_support::read_bytes(file);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(u32(bytes, 4), 36u);
    EXPECT_EQ(u32(bytes, 40), 0u);
}

TEST(WavFile, CannotOpenInAMissingDirectory) {
    TempDir dir;
    host::WavWriter wav;
    std::string error;
    EXPECT_FALSE(wav.open((dir / "none" / "s.wav").string(), error));
    EXPECT_NE(error.find("none"), std::string::npos);
}

std::string console_bytes(bool utf8, const std::string& in) {
    TempDir dir;
    auto file = dir / "out";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    host::ConsoleOutput console(f, utf8);
    console.write(reinterpret_cast<const uint8_t*>(in.data()), in.size());
    // Closing flushes the C library's buffer; read any earlier, the file could be short.
    std::fclose(f);
    return test_support::read_text(file);
}

// Shots and the WAV file written over longer files of the same names (a tour read again): each
// file holds only what was written now.
TEST(RewrittenFiles, AShotAndTheSoundOverLongerFilesLeaveOnlyThemselves) {
    TempDir dir;
    const auto png = dir / "shot.png", wav = dir / "sound.wav";
    // Much longer than what is written below, so a writer that did not cut the file would leave a
    // tail of EE bytes.
    for (const auto& f : {png, wav}) test_support::write_bytes(f, kit::Bytes(1'000'000, 0xEE));
    machine::Picture p{4, 2, 16, std::vector<uint8_t>{0, 1, 2, 3, 3, 2, 1, 0},
                       std::vector<machine::Picture::Palette>(1)};
    // Byte 3 is the red of colour 1, which is the colour of the second pixel checked below.
    p.palettes[0].rgb[3] = 0xFF;
    std::string error;
    ASSERT_TRUE(host::write_png(png.string(), p, error)) << error;
    kit::Image back = kit::read_png(png);
    // The size is checked as well because a decoder may stop at the PNG's end and never notice
    // bytes left after it.
    EXPECT_LT(test_support::read_bytes(png).size(), 200u);
    EXPECT_EQ(back.width, 4);
    EXPECT_EQ(back.pixels[1], (kit::Rgb{0xFF, 0, 0}));

    host::WavWriter writer;
    ASSERT_TRUE(writer.open(wav.string(), error)) << error;
    const std::vector<int16_t> samples = {1, 2, 3, 4};
    ASSERT_TRUE(writer.write(samples.data(), samples.size(), error));
    ASSERT_TRUE(writer.close(error)) << error;
    EXPECT_EQ(test_support::read_bytes(wav).size(), 44u + 8u);
}

TEST(Console, RawForPipesUtf8ForTerminals) {
    // A2 is ó in code page 852 and becomes C3 B3 for a terminal; the carriage return, line feed
    // and bell pass unchanged either way.
    const std::string line = "1 - g\xA2wienkowy\r\n\x07";
    EXPECT_EQ(console_bytes(false, line), line);
    EXPECT_EQ(console_bytes(true, line), "1 - g\xC3\xB3wienkowy\r\n\x07");
    EXPECT_EQ(console_bytes(true, "\xA5\xB3\xDB"), "\xC4\x85\xE2\x94\x82\xE2\x96\x88");  // ą │ █
}

}  // namespace
