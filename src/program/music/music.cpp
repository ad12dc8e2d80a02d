// Music player interface: the three calls to the resident module player behind interrupt 66h.
// The player answers nothing; the program never learns whether it is there. The caller tests
// sound_device before each call.
#include "program/music/music.h"

#include <cstring>

#include "machine/machine.h"
#include "program/state.h"

namespace vorx {

namespace {

constexpr uint8_t player_vector = 0x66;

void call_player(machine::Registers& regs) {
    regs.ds = machine::data_segment_selector();
    machine::interrupt(player_vector, regs);
}

}  // namespace

// AH = 0, DS:SI = the 12-byte configuration record.
void player_init() {
    machine::Registers regs;
    regs.set_ah(0x00);
    regs.si = machine::far_pointer(&state().config).offset;
    call_player(regs);
}

// AH = 1, DS:DX = the first character of the module's file name. The name is set here, just
// before the call: "simply.mod" with its length byte, followed by the zero byte that the
// zero-filled buffer leaves after it.
void player_start() {
    static const char(&name)[sizeof format::module_file] = format::module_file;
    PascalString<255>& module_name = state().module_name;
    module_name.length = uint8_t(sizeof name - 1);
    std::memcpy(module_name.chars, name, sizeof name - 1);

    machine::Registers regs;
    regs.set_ah(0x01);
    regs.dx = machine::far_pointer(module_name.chars).offset;
    call_player(regs);
    state().player_started = 1;
}

// AH = 2.
void player_stop() {
    machine::Registers regs;
    regs.set_ah(0x02);
    call_player(regs);
    state().player_started = 0;
}

}  // namespace vorx
