// The module player: the int 66h calls, and the sound of the module between start and stop.
#include "machine/player/module_player.h"

#include <algorithm>

#include "common/module_limits.h"
#include "machine/core/machine_core.h"

namespace machine {

namespace {

// The output frame at which a moment of virtual time falls, as the machine's audio counts them.
uint64_t output_frame(uint64_t dots) { return dots * audio_rate_hz / dot_clock_hz; }

// The module's file name at DS:DX: the characters up to the zero byte that ends it, at most 255
// (a DOS path name; the program's length-prefixed buffer has a zero after its characters).
std::string read_name(Machine& m, uint16_t segment, uint16_t offset) {
    std::string name;
    for (int i = 0; i < 255; ++i) {
        uint8_t ch = 0;
        copy_from_memory(m, segment, uint16_t(offset + i), &ch, 1);
        if (ch == 0) break;
        name.push_back(char(ch));
    }
    return name;
}

void apply(ModulePlayer& p, const ModulePlayerEvent& e) {
    if (!e.start) {
        p.sound.stop();
        return;
    }
    p.sound.configure(e.device);
    // A missing, unreadable or unplayable module leaves the player silent; the program never
    // learns of it.
    if (!e.module || !p.sound.start(*e.module)) p.sound.stop();
}

}  // namespace

void player_interrupt(Machine& m, Registers& r) {
    ModulePlayer& p = m.player;
    ModulePlayerCall call;
    call.function = r.ah();
    call.time = m.clock.now;
    switch (r.ah()) {
    case 0:
        copy_from_memory(m, r.ds, r.si, p.config.data(), p.config.size());
        p.configured = true;
        call.config = p.config;
        break;
    case 1: {
        p.module_name = read_name(m, r.ds, r.dx);
        p.playing = true;
        call.name = p.module_name;
        // The device is the one configured by the last AH = 0; without one the player has no
        // card to play on and stays silent.
        ModulePlayerEvent e;
        e.frame = output_frame(m.clock.now);
        e.start = true;
        if (p.configured)
            e.device = device_sound(uint16_t(p.config[0] | p.config[1] << 8), uint16_t(p.config[2] | p.config[3] << 8));
        // The module is read when it is started, whole, as DOS finds its files (module_limits.h).
        e.module = read_magazine_file(p.directory, p.packed, p.module_name, module_size_limit);
        p.events.push_back(e);
        break;
    }
    case 2: {
        p.playing = false;
        ModulePlayerEvent e;
        e.frame = output_frame(m.clock.now);
        p.events.push_back(e);
        break;
    }
    default:
        break;  // other functions are not served
    }
    p.calls.push_back(call);
}

void player_render(ModulePlayer& p, int16_t* stereo, size_t frames) {
    while (frames > 0) {
        while (!p.events.empty() && p.events.front().frame <= p.frames_rendered) {
            apply(p, p.events.front());
            p.events.pop_front();
        }
        size_t run = frames;
        if (!p.events.empty()) run = size_t(std::min<uint64_t>(run, p.events.front().frame - p.frames_rendered));
        p.sound.render(stereo, run);
        stereo += 2 * run;
        frames -= run;
        p.frames_rendered += run;
    }
}

void player_shutdown(ModulePlayer& p, uint64_t now) {
    if (!p.playing) return;  // the program stopped it; its stop is queued at its own moment
    p.playing = false;
    ModulePlayerEvent e;
    e.frame = output_frame(now);
    p.events.push_back(e);
}

}  // namespace machine
