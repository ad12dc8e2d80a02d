// The module player: records its calls; plays nothing yet.
#include "platform/module_player.h"

#include <algorithm>

#include "platform/machine_core.h"

namespace pc {

// Turns each int 66h call into player state and a time-stamped log entry. Rendering ignores that
// state, so the output is silence even while a module is playing.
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
        uint8_t length = 0;
        // The cast wraps the offset to 16 bits: with DX = 0 the length is read at FFFFh.
        copy_from_memory(m, r.ds, uint16_t(r.dx - 1), &length, 1);
        std::string name(length, '\0');
        copy_from_memory(m, r.ds, r.dx, reinterpret_cast<uint8_t*>(name.data()), length);
        p.module_name = name;
        p.playing = true;
        call.name = name;
        break;
    }
    case 2:
        p.playing = false;
        break;
    default:
        break;
    }
    // Unknown functions reach this too, logged with just AH and the time.
    p.calls.push_back(call);
}

void player_render(ModulePlayer&, int16_t* stereo, size_t frames) { std::fill_n(stereo, 2 * frames, int16_t(0)); }

void player_shutdown(ModulePlayer& p) { p.playing = false; }

}  // namespace pc
