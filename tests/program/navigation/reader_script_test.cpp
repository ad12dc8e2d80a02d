// The reader through the headless host, build/vorx, with a script: the pictures it writes, its
// trace, its recording and its exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/formats/png_image.h"
#include "program/navigation/reader_magazine.h"
#include "support/run_vorx.h"

namespace {

namespace fs = std::filesystem;

// A picture written by the reader, as the machine holds pictures: indices into its colours.
machine::Picture load(const fs::path& file) {
    kit::Image image = kit::read_png(file);
    machine::Picture p;
    p.width = image.width;
    p.height = image.height;
    p.colours = 256;
    p.palettes.resize(1);
    std::vector<kit::Rgb> colours;
    for (const kit::Rgb& c : image.pixels) {
        size_t i = size_t(std::find(colours.begin(), colours.end(), c) - colours.begin());
        if (i == colours.size()) {
            if (i == 256) throw std::runtime_error(file.string() + ": more than 256 colours");
            colours.push_back(c);
            std::copy(c.begin(), c.end(), p.palettes[0].rgb.begin() + ptrdiff_t(3 * i));
        }
        p.pixels.push_back(uint8_t(i));
    }
    return p;
}

std::vector<std::string> lines_of(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

size_t first_index(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return i;
    return lines.size();
}

TEST(ReaderScript, ReadingSessionThroughTheHeadlessHost) {
    reader::TestMagazine magazine;
    test_support::TempDir work("vorx-nav-run");
    const std::string script =
        "idle\n"
        "press n\n"
        "idle\n"
        "shot first.png\n"
        "record turn\n"
        "press enter\n"  // article 7
        "idle\n"
        "press right\n"
        "idle\n"
        "record off\n"
        "shot article.png\n"
        "press esc\n"
        "idle\n"
        "shot back.png\n"
        "press esc\n";
    auto run = test_support::run_headless(magazine.path(), script, {"--no-mouse", "--trace", "trace.txt"}, work.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;

    machine::Picture first = load(work / "first.png");
    machine::Picture article = load(work / "article.png");
    machine::Picture back = load(work / "back.png");
    EXPECT_EQ(reader::contents_page(first, 0), 0);
    EXPECT_EQ(reader::bars(first), (std::vector<reader::BarPlace>{{0, 6}}));
    EXPECT_EQ(reader::article_page(article, 0).article, 7);
    EXPECT_EQ(reader::article_page(article, 0).page, 1);
    EXPECT_EQ(reader::position_blocks(article), 1);
    EXPECT_EQ(machine::picture_rgb(first), machine::picture_rgb(back));

    // The recording: the fade out, the article faded in, and a slide of 40 visible steps.
    std::vector<fs::path> frames;
    for (const auto& e : fs::directory_iterator(work / "turn")) frames.push_back(e.path());
    std::sort(frames.begin(), frames.end());
    ASSERT_GT(frames.size(), 27u + 27u + 41u);
    // After the fades and a rest, the view slides in 40 steps of 8 pixels, one a frame, and
    // rests again: the last run of frames that each differ from the one before is the slide.
    std::vector<bool> changed;
    machine::Picture previous;
    for (const fs::path& f : frames) {
        machine::Picture p = load(f);
        ASSERT_EQ(p.width, 640);
        if (!previous.pixels.empty()) changed.push_back(machine::picture_rgb(p) != machine::picture_rgb(previous));
        previous = std::move(p);
    }
    size_t i = changed.size();
    while (i > 0 && !changed[i - 1]) --i;
    int slide = 0;
    while (i > 0 && changed[i - 1]) --i, ++slide;
    EXPECT_EQ(slide, 40);
    EXPECT_EQ(reader::article_page(previous, 0).page, 1);

    // The trace: the dialog's key read through the BIOS before the handler is installed, no
    // BIOS key read while it is in, the handler given back before text mode with IRQ1
    // unmasked, and no mouse call after the reset, the hide and the two ranges.
    auto trace = lines_of(work / "trace.txt");
    size_t bios_key = first_index(trace, "int 16 AX=0000");
    size_t install = first_index(trace, "out 21 ");
    ASSERT_LT(bios_key, trace.size());
    ASSERT_LT(install, trace.size());
    EXPECT_LT(bios_key, install);
    EXPECT_EQ(first_index(trace, "int 16", install), trace.size()) << "a BIOS key read while the handler is in";
    size_t last_mask = 0, text_mode = trace.size();
    for (size_t i = 0; i < trace.size(); ++i) {
        if (trace[i].rfind("out 21 ", 0) == 0) last_mask = i;
        if (trace[i].rfind("int 10 AX=0003", 0) == 0) text_mode = i;
    }
    EXPECT_LT(last_mask, text_mode);
    EXPECT_EQ(std::stoul(trace[last_mask].substr(7), nullptr, 16) & 2, 0u) << "IRQ1 left masked";
    int mouse_calls = 0;
    for (const auto& l : trace) mouse_calls += l.rfind("int 33 ", 0) == 0;
    EXPECT_EQ(mouse_calls, 4);
}

}  // namespace
