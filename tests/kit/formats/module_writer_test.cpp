// The module writer: what it writes is a module libxmp reads as four channels with the notes
// where they were put, at the pitch the period asks for.
#include <gtest/gtest.h>
#include <xmp.h>

#include <cmath>

#include "kit/formats/module_writer.h"

namespace {

// Zero crossings (upward) per second of a mono signal.
double crossing_rate(const std::vector<int16_t>& mono, size_t from, size_t to, int rate) {
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (mono[i - 1] < 0 && mono[i] >= 0) ++crossings;
    return crossings * double(rate) / double(to - from);
}

kit::Module two_notes() {
    kit::Module m;
    m.title = "two notes";
    m.samples.push_back(kit::looped_sample("sine", kit::sine_cycle(32)));
    m.patterns.resize(2);
    m.patterns[0].rows[0][0] = {kit::note_period(kit::note("C-2")), 1, 0, 0};
    m.patterns[0].rows[8][0] = {kit::note_period(kit::note("C-3")), 1, 0, 0};
    m.patterns[1].rows[0][3] = {kit::note_period(kit::note("C-1")), 1, 0xC, 32};
    m.order = {0, 1};
    return m;
}

TEST(ModuleWriter, LibxmpReadsTheModuleAsWritten) {
    kit::Bytes bytes = kit::build_module(two_notes());
    ASSERT_EQ(bytes.size(), 1084u + 2 * 1024 + 32);

    xmp_context ctx = xmp_create_context();
    ASSERT_EQ(xmp_load_module_from_memory(ctx, bytes.data(), long(bytes.size())), 0);
    xmp_module_info info;
    xmp_get_module_info(ctx, &info);
    EXPECT_EQ(info.mod->chn, 4);
    EXPECT_EQ(info.mod->pat, 2);
    EXPECT_EQ(info.mod->len, 2);
    EXPECT_EQ(info.mod->smp, 31);
    EXPECT_STREQ(info.mod->name, "two notes");
    EXPECT_EQ(info.mod->xxs[0].len, 32);
    EXPECT_EQ(info.mod->xxs[0].lpe, 32);
    // Pattern 1, row 0, channel 3: C-1 with volume 32.
    const xmp_event& e = info.mod->xxt[info.mod->xxp[1]->index[3]]->event[0];
    EXPECT_EQ(e.ins, 1);
    EXPECT_EQ(e.fxt, 0xC);
    EXPECT_EQ(e.fxp, 32);

    // Pitch: a 32-byte cycle at period 428 is 3,546,895 / 428 / 32 = 259 Hz, an octave up at 214.
    constexpr int rate = 44100;
    ASSERT_EQ(xmp_start_player(ctx, rate, XMP_FORMAT_MONO), 0);
    std::vector<int16_t> mono(size_t(rate) * 2);
    ASSERT_EQ(xmp_play_buffer(ctx, mono.data(), int(mono.size() * 2), 0), 0);
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);

    double low = kit::period_rate_hz(428) / 32;
    EXPECT_NEAR(low, 259.0, 0.5);
    // Row 8 begins after 8 rows of 6 ticks at 50 ticks a second: 0.96 s.
    EXPECT_NEAR(crossing_rate(mono, rate / 10, rate * 9 / 10, rate), low, 3.0);
    EXPECT_NEAR(crossing_rate(mono, rate * 11 / 10, rate * 19 / 10, rate), 2 * low, 3.0);
}

TEST(ModuleWriter, RefusesWhatDoesNotFit) {
    struct Case {
        const char* what;
        void (*spoil)(kit::Module&);
    };
    const Case cases[] = {
        {"odd sample length", [](kit::Module& m) { m.samples[0].data.push_back(0); }},
        {"loop beyond data", [](kit::Module& m) { m.samples[0].loop_start = 16; }},
        {"volume above 64", [](kit::Module& m) { m.samples[0].volume = 65; }},
        {"long title", [](kit::Module& m) { m.title = std::string(21, 'x'); }},
        {"order names a missing pattern", [](kit::Module& m) { m.order.push_back(2); }},
        {"empty order", [](kit::Module& m) { m.order.clear(); }},
        {"32 samples", [](kit::Module& m) { m.samples.resize(32, m.samples[0]); }},
        {"sample number 32", [](kit::Module& m) { m.patterns[0].rows[1][1].sample = 32; }},
    };
    for (const Case& c : cases) {
        kit::Module m = two_notes();
        c.spoil(m);
        EXPECT_THROW(kit::build_module(m), kit::KitError) << c.what;
    }
    EXPECT_THROW(kit::note("H-2"), kit::KitError);
    EXPECT_THROW(kit::note("C-4"), kit::KitError);
    EXPECT_EQ(kit::note("B-3"), 35);
    EXPECT_EQ(kit::note_period(kit::note("A#1")), 480);
}

}  // namespace
