// A writer of 4-channel ProTracker modules ("M.K."): 31 sample slots, 64-row patterns, signed
// 8-bit sample data. Used to compose modules in the project (the sample magazine's music, test
// modules) rather than taking them from elsewhere.
//
//   kit::Module m;
//   m.samples.push_back(kit::looped_sample("sine", kit::sine_cycle(32), 64));
//   m.patterns.resize(1);
//   m.patterns[0].rows[0][0] = {kit::note_period(kit::note("C-2")), 1, 0, 0};
//   m.order = {0};
//   kit::Bytes bytes = kit::build_module(m);
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/formats/kit_files.h"

namespace kit {

constexpr int module_channels = 4;
constexpr int pattern_rows = 64;
constexpr int module_sample_slots = 31;

// One cell of a pattern. sample 0 keeps the channel's sample; period 0 plays no new note.
struct ModuleNote {
    uint16_t period = 0;  // Amiga period, 0 or 28..4095 (note_period gives the usual ones)
    uint8_t sample = 0;   // 0..31
    uint8_t effect = 0;   // 0x0..0xF
    uint8_t parameter = 0;
};

struct ModulePattern {
    std::array<std::array<ModuleNote, module_channels>, pattern_rows> rows{};
};

struct ModuleSample {
    std::string name;          // at most 22 characters
    std::vector<int8_t> data;  // even length, at most 131,070 bytes
    uint8_t volume = 64;       // 0..64
    int8_t finetune = 0;       // -8..7
    uint32_t loop_start = 0;   // bytes, even
    uint32_t loop_length = 0;  // bytes, even; 0 or 2 for a sample played once
};

struct Module {
    std::string title;                    // at most 20 characters
    std::vector<ModuleSample> samples;    // slots 1.., at most 31
    std::vector<ModulePattern> patterns;  // at most 64
    std::vector<uint8_t> order;           // 1..128 pattern numbers
};

// The module file. KitError naming the field when something does not fit the format.
Bytes build_module(const Module& module);

// Notes in tracker notation, "C-1" .. "B-3" (sharps as "C#2"), to an index 0..35, and the
// ProTracker period of that index at finetune 0 (C-1 = 856, C-2 = 428, C-3 = 214).
int note(const std::string& name);
uint16_t note_period(int index);

// The frequency at which the Amiga plays a sample's bytes at a period (PAL clock).
double period_rate_hz(uint16_t period);

// Waveforms of one cycle, `length` bytes long, at full scale.
std::vector<int8_t> sine_cycle(size_t length);
std::vector<int8_t> square_cycle(size_t length);
// A sample that loops over the whole data.
ModuleSample looped_sample(const std::string& name, std::vector<int8_t> data, uint8_t volume = 64);

}  // namespace kit
