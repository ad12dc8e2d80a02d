// The resident module player behind int 66h: AH = 0 takes the 12-byte configuration record at
// DS:SI, AH = 1 starts the module whose name begins at DS:DX (its length byte at DX - 1),
// AH = 2 stops it. It plays in the background; the machine asks it for its sound in step with
// virtual time (player_render).
//
// This version records the calls and renders silence.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct Machine;
struct Registers;

struct ModulePlayerCall {
    uint8_t function = 0;            // AH
    std::array<uint8_t, 12> config{};  // AH = 0: the record handed over
    std::string name;                // AH = 1: the module's name
    uint64_t time = 0;               // virtual time of the call (dots)
};

struct ModulePlayer {
    bool present = false;   // resident: int 66h is served
    std::string directory;  // where it looks for the modules it is named
    std::array<uint8_t, 12> config{};
    bool configured = false;
    std::string module_name;
    bool playing = false;
    std::vector<ModulePlayerCall> calls;  // every call, in order
};

// int 66h, registers as on entry.
void player_interrupt(Machine& machine, Registers& regs);
// The next `frames` stereo frames (44,100 Hz, interleaved int16) of what the player sounds:
// writes 2 * frames samples.
void player_render(ModulePlayer& player, int16_t* stereo, size_t frames);
// The machine stops the player on every way out of the program.
void player_shutdown(ModulePlayer& player);

}  // namespace pc
