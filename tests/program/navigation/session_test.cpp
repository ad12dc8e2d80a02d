// A whole reading session, from the setup dialog to the exit, watched frame by frame: every
// frame that shows the reading screen at rest at full brightness shows two complete pages that
// belong together; no frame shows a page being built.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "program/navigation/reader_magazine.h"
#include "program/navigation/session.h"
#include "support/harness.h"

namespace {

using reader::Session;

// What the adapter was told, followed through the trace: the DAC's first 16 entries and the
// CRTC start address, as they stood when each frame began.
class TraceFollower {
public:
    struct FrameState {
        uint64_t frame = 0;
        uint16_t start_address = 0;
        bool full_palette = false;
        bool dac_written = false;  // DAC writes during the frame
    };

    // Reads the trace lines written since the last call; returns the frames that have ended.
    std::vector<FrameState> follow(std::string_view text_so_far) {
        std::vector<FrameState> ended;
        size_t at = consumed;
        while (true) {
            size_t end = text_so_far.find('\n', at);
            if (end == std::string::npos) break;
            line(std::string(text_so_far.substr(at, end - at)), ended);
            at = end + 1;
        }
        consumed = at;
        return ended;
    }

private:
    void line(const std::string& l, std::vector<FrameState>& ended) {
        unsigned value = 0;
        if (l.rfind("frame ", 0) == 0) {
            if (current) {
                current->dac_written = dac_written;
                ended.push_back(*current);
            }
            current = FrameState{std::stoull(l.substr(6)), start_address, full(), false};
            dac_written = false;
        } else if (std::sscanf(l.c_str(), "out 3C8 %x", &value) == 1) {
            dac_index = value & 0xFF;
            component = 0;
            dac_written = true;
        } else if (std::sscanf(l.c_str(), "out 3C9 %x", &value) == 1) {
            if (dac_index < 16) dac[dac_index][component] = uint8_t(value);
            if (++component == 3) {
                component = 0;
                ++dac_index;
            }
            dac_written = true;
        } else if (std::sscanf(l.c_str(), "out 3D4 %x", &value) == 1 && l.size() == 12) {
            if ((value & 0xFF) == 0x0C) start_address = uint16_t((start_address & 0x00FF) | (value & 0xFF00));
            if ((value & 0xFF) == 0x0D) start_address = uint16_t((start_address & 0xFF00) | (value >> 8));
        }
    }
    bool full() const {
        for (int i = 0; i < 16; ++i) {
            reader::Dac d = reader::shown_palette(i);
            if (dac[i][0] != d.r || dac[i][1] != d.g || dac[i][2] != d.b) return false;
        }
        return true;
    }

    size_t consumed = 0;
    std::optional<FrameState> current;
    uint16_t start_address = 0;
    std::array<std::array<uint8_t, 3>, 16> dac{};
    unsigned dac_index = 0, component = 0;
    bool dac_written = false;
};

// The text a page of the test magazine must show: contents page p, or page p of article k.
std::vector<uint8_t> contents_text(int p) {
    std::vector<uint8_t> text(680, 0);
    for (int i = 0; i < 17; ++i) {
        int k = 17 * p + i + 1;
        if (k > 111) break;
        std::string line =
            reader::record(k).kind == reader::Kind::blank ? std::string(38, ' ') : reader::number_line(k, 7);
        for (int j = 0; j < 38; ++j) text[size_t(40 * i + j)] = uint8_t(line[size_t(j)]);
    }
    return text;
}

std::vector<uint8_t> article_page_text(int k, int p) {
    reader::Record r = reader::record(k);
    std::vector<uint8_t> text(680, 0);
    if (r.kind != reader::Kind::article) return text;
    kit::Bytes all = reader::article_text(k, std::min(r.size, 30001));
    for (size_t i = 0; i < 680; ++i)
        if (680 * size_t(p) + i < all.size()) text[i] = all[680 * size_t(p) + i];
    return text;
}

// Whether the page on a side shows exactly the given text (cells under the pointer aside).
bool shows(const machine::Picture& picture, int side, const std::vector<uint8_t>& text) {
    for (int i = 0; i < 17; ++i)
        for (int j = 0; j < 38; ++j) {
            int x = 320 * side + 8 * (1 + j) + 3, y = 36 + 12 * i + 5;
            if (reader::colour_at(picture, x, y) == reader::pointer_colour) continue;
            uint8_t ch = text[size_t(40 * i + j)];
            bool ink = ch != 0 && ch != ' ';
            if (reader::ink(picture, side, i, j) != ink) return false;
        }
    return true;
}

// The pair of pages in view, as "contents 3" or "article 7 page 2"; empty when the two sides do
// not show two complete pages that follow each other.
std::string pair_in_view(const machine::Picture& picture) {
    for (int p = 0; p <= 5; ++p)
        if (shows(picture, 0, contents_text(p)) && shows(picture, 1, contents_text(p + 1)))
            return "contents " + std::to_string(p);
    reader::ShownPage left = reader::article_page(picture, 0);
    if (left.article > 0 && left.page >= 0 && shows(picture, 0, article_page_text(left.article, left.page)) &&
        shows(picture, 1, article_page_text(left.article, left.page + 1)))
        return "article " + std::to_string(left.article) + " page " + std::to_string(left.page);
    // An empty article (a missing entry) shows two blank pages.
    std::vector<uint8_t> blank(680, 0);
    if (shows(picture, 0, blank) && shows(picture, 1, blank)) return "blank";
    return "";
}

TEST(Session, EveryFrameAtRestShowsTwoCompletePages) {
    Session s;
    s.rest_frames = 3;
    // Contents: bar moves and pushes in both directions.
    s.mouse(600, 320);
    s.keys(harness::down, 2);
    s.keys(harness::right, 5);
    s.keys(harness::left, 2);
    // An article by key: turns forward and back, closed with Esc.
    s.key(harness::enter);
    s.keys(harness::right, 3);
    s.key(harness::left);
    s.key(harness::esc);
    // An article by mouse, turned by a click, closed with the right button.
    s.mouse(100, 36 + 12 * 4 + 5);
    s.click();
    s.mouse(636, 200);
    s.click();
    s.click(1);
    // The missing article, then the long one.
    s.mouse(600, 320);
    s.keys(harness::left, 3);
    s.keys(harness::up, 6);
    s.keys(harness::down, 9);  // article 12
    s.key(harness::enter);
    s.key(harness::esc);
    s.keys(harness::up, 2);  // article 10
    s.key(harness::enter);
    s.keys(harness::right, 2);
    s.key(harness::esc);
    s.key(harness::esc);

    TraceFollower follower;
    struct Previous {
        bool rest;
        uint16_t start_address;
    };
    std::optional<Previous> previous;
    std::vector<std::string> problems;
    std::vector<std::string> views;
    int checked = 0;
    harness::Run& run = s.raw();
    run.on_frame = [&](machine::Machine& m, uint64_t) {
        auto ended = follower.follow(run.trace_so_far());
        if (ended.empty()) return;
        // The picture now complete is that of the frame that ended last; whether the trace
        // names a frame before or after the host sees it, two ended frames at rest with the
        // same start address and the full palette cover it.
        bool at_rest = true;
        for (const auto& f : ended) {
            bool rest = f.full_palette && !f.dac_written &&
                        (f.start_address == 16000 || f.start_address == 16040 || f.start_address == 16080);
            at_rest = rest && previous && previous->rest && previous->start_address == f.start_address;
            previous = Previous{rest, f.start_address};
        }
        const machine::Picture& picture = machine::picture(m);
        if (!at_rest || picture.width != 640) return;
        ++checked;
        std::string view = pair_in_view(picture);
        if (view.empty())
            problems.push_back("frame " + std::to_string(ended.back().frame));
        else if (views.empty() || views.back() != view)
            views.push_back(view);
    };
    ASSERT_EQ(s.run(), 0);
    EXPECT_GT(checked, 100);
    EXPECT_TRUE(problems.empty()) << problems.size() << " frames without two complete pages, the first "
                                  << (problems.empty() ? "" : problems.front());
    std::string seen;
    for (const auto& v : views) seen += v + "; ";
    // The views the session went through, in order.
    EXPECT_EQ(seen,
              "contents 0; contents 1; contents 2; contents 1; "
              "article 43 page 0; article 43 page 1; article 43 page 2; article 43 page 1; contents 1; "
              "article 22 page 0; article 22 page 1; contents 1; "
              "contents 0; blank; contents 0; article 10 page 0; article 10 page 1; article 10 page 2; "
              "contents 0; ");
}

}  // namespace
