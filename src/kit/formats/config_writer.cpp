/*
 * Converts a Config to and from its 12-byte file form; config_bytes and parse_config each spell
 * out the field order, so a field moved in one has to move in the other.
 */
#include "kit/formats/config_writer.h"

#include <string>

namespace kit {

uint16_t setup_rate_for(uint16_t sound_device) { return sound_device == 7 ? 44000 : 298; }

bool setup_writes_device(uint16_t sound_device) { return sound_device <= 7 && sound_device != 5; }

std::array<uint8_t, config_size> config_bytes(const Config& c) {
    const uint16_t words[6] = {c.sound_device, c.rate_value, c.dma_channel, c.irq_number, c.io_port, c.colour_scheme};
    std::array<uint8_t, config_size> out{};
    for (size_t i = 0; i < 6; ++i) {
        // Low byte first: an io_port of 0x220, the fifth word, puts 0x20 at offset 8 and 0x02 at
        // offset 9.
        out[2 * i] = uint8_t(words[i]);
        out[2 * i + 1] = uint8_t(words[i] >> 8);
    }
    return out;
}

Config parse_config(const Bytes& b) {
    if (b.size() < config_size)
        throw KitError("a configuration file holds 12 bytes; this one holds " + std::to_string(b.size()));
    Config c;
    c.sound_device = get16(&b[0]);
    c.rate_value = get16(&b[2]);
    c.dma_channel = get16(&b[4]);
    c.irq_number = get16(&b[6]);
    c.io_port = get16(&b[8]);
    c.colour_scheme = get16(&b[10]);
    return c;
}

}  // namespace kit
