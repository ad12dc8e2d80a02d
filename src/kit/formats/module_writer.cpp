/*
 * Lays out a module in memory in the file's fixed order: title, 31 sample headers, order list,
 * signature, patterns, then the sample data. build_module checks the fields as it goes, and a
 * KitError discards the bytes gathered so far. The other functions prepare its input: note and
 * note_period lead from a note's name to the period a cell holds, and the waveforms pass through
 * looped_sample to become samples. One pattern and one 32-byte sample make 1084 + 1024 + 32 = 2140
 * bytes.
 */
#include "kit/formats/module_writer.h"

#include <cmath>
#include <numbers>

namespace kit {

namespace {

// Only the low 16 bits are written, so callers bound v first: 428 (0x01AC) becomes 01 AC.
void put16_big(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void put_text(Bytes& out, const std::string& text, size_t width, const std::string& what) {
    if (text.size() > width)
        throw KitError(what + " " + quoted_text(text) + " is longer than " + std::to_string(width) + " characters");
    for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}

// The headers count in 16-bit words, hence the even length and the top of 65,535 words.
void check_even_words(uint32_t bytes, const std::string& what) {
    if (bytes % 2 != 0) throw KitError(what + " is not an even number of bytes");
    if (bytes / 2 > 0xFFFF) throw KitError(what + " is longer than 131,070 bytes");
}

}  // namespace

Bytes build_module(const Module& m) {
    if (m.samples.size() > module_sample_slots) throw KitError("a module holds at most 31 samples");
    if (m.patterns.empty() || m.patterns.size() > 64) throw KitError("a module holds 1 to 64 patterns");
    if (m.order.empty() || m.order.size() > 128) throw KitError("the order list holds 1 to 128 positions");
    for (uint8_t p : m.order)
        if (p >= m.patterns.size())
            throw KitError("the order list names pattern " + std::to_string(p) + ", which does not exist");

    Bytes out;
    put_text(out, m.title, 20, "the title");
    for (int slot = 0; slot < module_sample_slots; ++slot) {
        if (size_t(slot) >= m.samples.size()) {
            // Zeros for every field before the loop length, so that an empty slot takes 30 bytes
            // like a filled one.
            out.insert(out.end(), 22 + 6, 0);
            put16_big(out, 1);  // an empty slot's loop length is one word
            continue;
        }
        const ModuleSample& s = m.samples[slot];
        std::string what = "sample " + std::to_string(slot + 1);
        put_text(out, s.name, 22, what + "'s name");
        check_even_words(uint32_t(s.data.size()), what);
        check_even_words(s.loop_start, what + "'s loop start");
        check_even_words(s.loop_length, what + "'s loop length");
        if (s.volume > 64) throw KitError(what + "'s volume is above 64");
        if (s.finetune < -8 || s.finetune > 7) throw KitError(what + "'s finetune is outside -8..7");
        // Both parts were bounded to 131,070 above, so their sum cannot overflow. A length of 0 or
        // 2 means no loop and skips this test.
        if (s.loop_length > 2 && s.loop_start + s.loop_length > s.data.size())
            throw KitError(what + "'s loop ends beyond its data");
        put16_big(out, uint32_t(s.data.size() / 2));
        // Four bits in two's complement: -1 becomes 0x0F, -8 becomes 0x08.
        out.push_back(uint8_t(s.finetune & 0x0F));
        out.push_back(s.volume);
        put16_big(out, s.loop_start / 2);
        put16_big(out, s.loop_length > 2 ? s.loop_length / 2 : 1);
    }
    out.push_back(uint8_t(m.order.size()));
    out.push_back(127);
    for (size_t i = 0; i < 128; ++i) out.push_back(i < m.order.size() ? m.order[i] : 0);
    for (char c : std::string("M.K.")) out.push_back(uint8_t(c));

    for (size_t p = 0; p < m.patterns.size(); ++p) {
        for (const auto& row : m.patterns[p].rows) {
            for (const ModuleNote& n : row) {
                if (n.period > 0x0FFF || n.sample > 31 || n.effect > 0x0F)
                    throw KitError("pattern " + std::to_string(p) + " holds a note that does not fit");
                // The sample number is split around the period: sample 17, period 428, effect 0xC
                // and parameter 0x20 give 11 AC 1C 20.
                out.push_back(uint8_t((n.sample & 0xF0) | (n.period >> 8)));
                out.push_back(uint8_t(n.period));
                out.push_back(uint8_t(((n.sample & 0x0F) << 4) | n.effect));
                out.push_back(n.parameter);
            }
        }
    }
    // Nothing marks where a sample starts but the lengths in the headers, so the data must follow
    // in slot order.
    for (const ModuleSample& s : m.samples)
        for (int8_t v : s.data) out.push_back(uint8_t(v));
    return out;
}

// "C#2" gives (2 - 1) * 12 + 1 = 13, for which note_period gives 404.
int note(const std::string& name) {
    static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    if (name.size() == 3 && name[2] >= '1' && name[2] <= '3') {
        for (int i = 0; i < 12; ++i)
            if (name.compare(0, 2, names[i]) == 0) return (name[2] - '1') * 12 + i;
    }
    throw KitError("unknown note " + quoted_text(name) + " (C-1 .. B-3)");
}

uint16_t note_period(int index) {
    // ProTracker's table at finetune 0, C-1 .. B-3.
    static const uint16_t periods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                         428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                         214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
    if (index < 0 || index >= 36) throw KitError("note index " + std::to_string(index) + " is outside 0..35");
    return periods[index];
}

double period_rate_hz(uint16_t period) { return 7093789.2 / (2.0 * period); }

// The cycle stops one step short of its starting value, so a loop repeats no byte: length 4 gives
// 0, 127, 0, -127.
std::vector<int8_t> sine_cycle(size_t length) {
    std::vector<int8_t> out(length);
    for (size_t i = 0; i < length; ++i)
        out[i] = int8_t(std::lround(127.0 * std::sin(2.0 * std::numbers::pi * double(i) / double(length))));
    return out;
}

// An odd length gives the extra byte to the low half: 5 makes two high and three low.
std::vector<int8_t> square_cycle(size_t length) {
    std::vector<int8_t> out(length);
    for (size_t i = 0; i < length; ++i) out[i] = i < length / 2 ? 127 : -127;
    return out;
}

// The loop length is taken before the move, after which data no longer holds the bytes. An odd
// length is refused only in build_module.
ModuleSample looped_sample(const std::string& name, std::vector<int8_t> data, uint8_t volume) {
    ModuleSample s;
    s.name = name;
    s.loop_length = uint32_t(data.size());
    s.data = std::move(data);
    s.volume = volume;
    return s;
}

}  // namespace kit
