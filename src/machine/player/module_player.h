// The resident module player behind int 66h: AH = 0 takes the 12-byte configuration record at
// DS:SI, AH = 1 starts the module whose file name begins at DS:DX, AH = 2 stops it. It plays in
// the background, as the configured device would sound (module_player_sound.h); the machine
// asks it for its sound in step with virtual time (player_render). Of the record it uses the
// device code and the rate value; the port, IRQ and DMA channel name where a real card would
// sit and change nothing in what is heard.
//
// The calls take effect at the moment of virtual time they are made: each is queued with the
// index of the output frame it falls on, and player_render applies it when its output reaches
// that frame. player_render is therefore called for every output frame, in order, from time 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "machine/magazine_files.h"
#include "machine/player/module_player_sound.h"

namespace machine {

struct Machine;
struct Registers;

struct ModulePlayerCall {
    uint8_t function = 0;              // AH
    std::array<uint8_t, 12> config{};  // AH = 0: the record handed over
    std::string name;                  // AH = 1: the module's name
    uint64_t time = 0;                 // virtual time of the call (dots)
};

// A change of what the player sounds, due at an output frame.
struct ModulePlayerEvent {
    uint64_t frame = 0;  // the output frame (44,100 Hz, from time 0) from which it applies
    bool start = false;  // start `path` on `device`; otherwise stop
    DeviceSound device;
    FileBytes module;  // the module file's bytes; null when the name found no playable file
};

struct ModulePlayer {
    bool present = false;   // resident: int 66h is served
    std::string directory;  // where it looks for the modules it is named (as DOS finds files)
    const PackedFiles* packed = nullptr;
    std::array<uint8_t, 12> config{};
    bool configured = false;
    std::string module_name;
    bool playing = false;                 // between a start and a stop call
    std::vector<ModulePlayerCall> calls;  // every call, in order

    std::deque<ModulePlayerEvent> events;  // calls whose time the output has not reached
    uint64_t frames_rendered = 0;
    ModuleSound sound;
};

// int 66h, registers as on entry.
void player_interrupt(Machine& machine, Registers& regs);
// The next `frames` stereo frames (44,100 Hz, interleaved int16) of what the player sounds:
// writes 2 * frames samples.
void player_render(ModulePlayer& player, int16_t* stereo, size_t frames);
// The machine stops the player on every way out of the program, at that moment (virtual time
// in dots): the sound up to it is still what the calls before asked for.
void player_shutdown(ModulePlayer& player, uint64_t now);

}  // namespace machine
