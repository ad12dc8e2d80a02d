// vorx.cfg as the kit writes it: six unsigned 16-bit little-endian words, 12 bytes, nothing else.
#pragma once

#include <array>
#include <cstdint>

#include "common/magazine_format.h"
#include "kit/formats/kit_files.h"

namespace kit {

constexpr size_t config_size = vorx::format::config_bytes;

// The defaults are what the reader's setup dialog stores for "no music" with colour scheme 0.
struct Config {
    uint16_t sound_device = 0;
    uint16_t rate_value = 298;
    uint16_t dma_channel = 1;
    uint16_t irq_number = 7;
    uint16_t io_port = 0x220;
    uint16_t colour_scheme = 0;
};

// The rate the reader's setup stores with a sound device when it asks no rate: 44000 for the
// wavetable card (7), the timer divisor 298 (4000 Hz) otherwise.
uint16_t setup_rate_for(uint16_t sound_device);

// The device codes the reader's setup writes: 0 (no music), 1 to 4, 6 and 7; never 5.
bool setup_writes_device(uint16_t sound_device);

std::array<uint8_t, config_size> config_bytes(const Config& config);

// The first 12 bytes of a configuration file, as the reader reads them; KitError when shorter.
Config parse_config(const Bytes& bytes);

}  // namespace kit
