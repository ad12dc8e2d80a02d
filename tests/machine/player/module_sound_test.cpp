// The module player's sound: each device's rate and sample format as heard in the 44,100 Hz
// output, the pitch kept at every rate, and silence whenever there is nothing to play.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/formats/kit_files.h"
#include "machine/player/module_player_sound.h"
#include "support/magazine.h"
#include "support/test_modules.h"

namespace {

using machine::SoundKind;

std::vector<int16_t> render(machine::ModuleSound& sound, size_t frames) {
    std::vector<int16_t> out(frames * 2, 0x5555);
    sound.render(out.data(), frames);
    return out;
}

bool all_zero(const std::vector<int16_t>& v) {
    return std::all_of(v.begin(), v.end(), [](int16_t s) { return s == 0; });
}

TEST(DeviceSound, CodesAndRateValues) {
    struct Case {
        uint16_t code, rate_value;
        SoundKind kind;
        int rate_hz;
    };
    const Case cases[] = {
        {1, 298, SoundKind::mono8, 4004},
        {2, 54, SoundKind::mono8, 22096},
        {3, 149, SoundKind::mono8, 8008},
        {5, 99, SoundKind::mono8, 12052},
        {4, 74, SoundKind::speaker, 16124},
        {6, 149, SoundKind::stereo8, 8008},
        {7, 44000, SoundKind::stereo16, 44100},
        {7, 149, SoundKind::stereo16, 44100},
        // Values the setup dialog never writes.
        {3, 0, SoundKind::mono8, 4000},
        {3, 1, SoundKind::mono8, 44100},
        {3, 27, SoundKind::mono8, 44100},
        {3, 28, SoundKind::mono8, 42614},
        {3, 44000, SoundKind::mono8, 4000},
        {0, 298, SoundKind::silent, 0},
        {8, 149, SoundKind::silent, 0},
        {0xFFFF, 149, SoundKind::silent, 0},
    };
    for (const Case& c : cases) {
        machine::DeviceSound d = machine::device_sound(c.code, c.rate_value);
        EXPECT_EQ(d.kind, c.kind) << c.code << "/" << c.rate_value;
        EXPECT_EQ(d.rate_hz, c.rate_hz) << c.code << "/" << c.rate_value;
    }
}

class ModuleSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::write_file_atomic(dir / "noise.mod", music_test::noise_module());
        kit::write_file_atomic(dir / "tone.mod", music_test::tone_module());
    }
    // The bytes of a module file; none for a missing one.
    std::vector<uint8_t> file(const char* name) {
        return std::filesystem::exists(dir / name) ? kit::read_file(dir / name) : std::vector<uint8_t>{};
    }
    test_support::TempDir dir{"vorx-music"};
};

// The rate is measured from the held samples of the noise module, the pitch from the zero
// crossings of the tone module, the format from the values the samples take.
TEST_F(ModuleSoundTest, EachDeviceIsHeardAtItsRateInItsFormat) {
    struct Case {
        uint16_t code, rate_value;
        double heard_hz;  // the nominal rate of the menu
        int step;         // every sample is a multiple of this
        bool stereo;
    };
    const Case cases[] = {
        {3, 149, 8000, 256, false},  {1, 298, 4000, 256, false}, {2, 54, 22000, 256, false}, {5, 74, 16000, 256, false},
        {4, 99, 12000, 1024, false}, {6, 149, 8000, 256, true},  {7, 44000, 44100, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "device " << c.code << ", rate value " << c.rate_value);
        machine::ModuleSound sound;
        sound.configure(machine::device_sound(c.code, c.rate_value));
        ASSERT_TRUE(sound.start(file("noise.mod")));
        std::vector<int16_t> out = render(sound, 44100);
        EXPECT_NEAR(music_test::held_rate(out), c.heard_hz, c.heard_hz * 0.015);

        bool on_step = true, left_right_differ = false, finer_than_8_bits = false;
        for (size_t i = 0; i < out.size(); i += 2) {
            on_step = on_step && out[i] % c.step == 0 && out[i + 1] % c.step == 0;
            left_right_differ = left_right_differ || out[i] != out[i + 1];
            finer_than_8_bits = finer_than_8_bits || out[i] % 256 != 0;
        }
        EXPECT_TRUE(on_step);
        EXPECT_EQ(left_right_differ, c.stereo);
        EXPECT_EQ(finer_than_8_bits, c.step == 1);

        ASSERT_TRUE(sound.start(file("tone.mod")));
        render(sound, 4410);  // past the note's start
        EXPECT_NEAR(music_test::crossing_hz(render(sound, 44100)), music_test::tone_hz(), 2.0);
    }
}

TEST_F(ModuleSoundTest, RateValueZeroAndUnknownDevicesNeverCrash) {
    machine::ModuleSound slow;
    slow.configure(machine::device_sound(3, 0));
    ASSERT_TRUE(slow.start(file("noise.mod")));
    EXPECT_NEAR(music_test::held_rate(render(slow, 44100)), 4000, 60);

    machine::ModuleSound unknown;
    unknown.configure(machine::device_sound(9, 149));
    EXPECT_FALSE(unknown.start(file("noise.mod")));
    EXPECT_TRUE(all_zero(render(unknown, 1000)));
}

TEST_F(ModuleSoundTest, SilentWithoutAModuleAndAfterStop) {
    kit::write_file_atomic(dir / "text.mod", test_support::bytes_of("not a module at all"));
    kit::write_file_atomic(dir / "cut.mod", [] {
        kit::Bytes b = music_test::noise_module();
        b.resize(600);
        return b;
    }());
    machine::ModuleSound sound;
    sound.configure(machine::device_sound(7, 44000));
    EXPECT_TRUE(all_zero(render(sound, 1000)));  // before any start
    for (const char* name : {"missing.mod", "text.mod", "cut.mod"}) {
        EXPECT_FALSE(sound.start(file(name))) << name;
        EXPECT_FALSE(sound.playing());
        EXPECT_TRUE(all_zero(render(sound, 1000))) << name;
    }
    ASSERT_TRUE(sound.start(file("noise.mod")));
    EXPECT_FALSE(all_zero(render(sound, 1000)));
    sound.stop();
    EXPECT_TRUE(all_zero(render(sound, 1000)));
    // A failed start stops what played before.
    ASSERT_TRUE(sound.start(file("noise.mod")));
    EXPECT_FALSE(sound.start(file("missing.mod")));
    EXPECT_TRUE(all_zero(render(sound, 1000)));
}

}  // namespace
