// The machine as a host sees it: made with options, run with a program, fed with input, read for
// pictures, sound and state. A host never touches the program; the program never sees this.
//
// Control: machine::run() runs the program on the caller's thread. The machine calls Host::frame() at
// every frame boundary of virtual time (and Host::console() for DOS standard output). Inside
// frame() the host delivers input, takes the picture and the sound, paces, or asks the machine to
// close; the machine carries the request out when frame() returns.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace machine {

struct Machine;

// Virtual time is counted in dots of the VGA's 25.175 MHz clock: 800 dots a line, 449 lines a
// frame, so a frame lasts 359,200 dots (70.086 Hz).
constexpr uint64_t dot_clock_hz = 25'175'000;
constexpr uint64_t dots_per_line = 800;
constexpr uint64_t lines_per_frame = 449;
constexpr uint64_t dots_per_frame = dots_per_line * lines_per_frame;

// A key of the PC keyboard: its set-1 make code, and whether it sends the E0 prefix.
struct KeyCode {
    uint8_t make = 0;
    bool extended = false;
};

// The picture of one frame as the monitor shows it, 8-bit RGB, row after row.
// 640x350 in mode 10h, 320x200 in mode 13h, 720x400 in text mode.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3
};

class PackedFiles;  // machine/magazine_files.h

struct MachineOptions {
    std::string directory = ".";  // DOS's current directory: the magazine's directory
    // A magazine read in place from a zip: its files, under the directory's (which then holds
    // only what DOS writes, and is made when it first does).
    std::shared_ptr<const PackedFiles> packed;
    bool mouse = true;            // a mouse driver answers int 33h
    bool player = true;           // a module player serves int 66h
    std::FILE* trace = nullptr;   // trace lines (ports, interrupts, frames) go here when set
    bool sound = true;            // produce sound samples (take_audio)
};

constexpr int audio_rate_hz = 44100;  // the machine's sound output: interleaved stereo int16

class Host {
public:
    virtual ~Host() = default;
    // A frame began: the previous frame's picture is complete.
    virtual void frame(Machine& machine) = 0;
    // Bytes the program wrote to DOS standard output (raw, in the DOS code page).
    virtual void console(const uint8_t* bytes, size_t count) = 0;
};

struct MachineDeleter {
    void operator()(Machine* m) const;
};
using MachinePtr = std::unique_ptr<Machine, MachineDeleter>;

MachinePtr create_machine(const MachineOptions& options, Host& host);

// Runs the program to its end and returns the exit code: the program's own, or the one given to
// request_close() when the host closed it first. The machine is left clean on every way out
// (keyboard vector and IRQ1 mask back, player stopped, text mode).
int run(Machine& machine, void (*program)());

// Input, effective from the current moment of virtual time.
void key_down(Machine& machine, KeyCode key);  // make code now; typematic repeat while held
void key_up(Machine& machine, KeyCode key);    // break code
void mouse_move(Machine& machine, int x, int scan_line);  // pixel x 0..639, scan line 0..349
void mouse_button(Machine& machine, int button, bool down);  // 0 left, 1 right

// Closes the machine as a window closed by its user: the program is unwound at its next call
// into the machine and run() returns exit_code.
void request_close(Machine& machine, int exit_code);

// State for hosts.
// The picture of the last complete frame. While pictures are not wanted (below), frames are not
// made as they pass; asked for, the last one is made at that moment from the VGA's current
// state, with its own start address and blink phases. That is its true picture whenever nothing
// the screen shows changed during it, which is so whenever the program waits for input.
const Picture& picture(Machine& machine);
// A number that changes whenever picture() would give a different picture than before (it may
// also change when the picture turns out the same): a host that keeps the serial of the picture
// it presented need not look at the picture again until the serial moves.
uint64_t picture_serial(const Machine& machine);
// Whether the machine makes a picture of every frame (true at creation). While false the beam
// still runs as ever (the program sees the same timing and status) but no scan line is made, and
// picture() makes the last frame when asked for. A host that takes no picture of most frames
// (headless, between shots) turns it off; one that records or presents every frame leaves it on.
// Turned on at a frame boundary (inside Host::frame), the frame that begins is made.
void set_pictures_wanted(Machine& machine, bool wanted);
uint64_t frame_number(const Machine& machine);
uint64_t virtual_dots(const Machine& machine);
// True while the program waits for input and nothing else is happening (a key wait of the BIOS,
// or a loop that only polls the mouse and shared memory): the moment for the host to sleep.
bool waiting_for_input(const Machine& machine);
bool program_ended(const Machine& machine);
// Sound produced since the last call, interleaved stereo int16 at audio_rate_hz.
void take_audio(Machine& machine, std::vector<int16_t>& out);

}  // namespace machine
