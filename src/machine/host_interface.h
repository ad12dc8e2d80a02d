// The machine as a host sees it: made with options, run with a program, fed with input, read for
// pictures, sound and state. A host never touches the program; the program never sees this.
//
// Control: machine::run() runs the program on the caller's thread. The machine calls Host::frame() at
// every frame boundary of virtual time (and Host::console() for DOS standard output). Inside
// frame() the host delivers input, takes the picture and the sound, paces, or asks the machine to
// close; the machine carries the request out when frame() returns.
#pragma once

#include <array>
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

// The picture of one frame as the monitor shows it: colour indices, one byte a pixel, row after
// row, with the colours they were shown through. 640x350 (16 colours) in mode 10h, 320x200 (256
// colours) in mode 13h, 720x400 (16 colours) in text mode. The colours may change while a frame
// is drawn (a palette written as the beam passes): each palette holds from its first row to the
// next palette's.
struct Picture {
    struct Palette {
        int first_row = 0;
        std::array<uint8_t, 768> rgb{};  // 8-bit red, green, blue of index 0, 1, ...
    };
    int width = 0;
    int height = 0;
    int colours = 16;               // 16 or 256: the indices run 0..colours-1
    std::vector<uint8_t> pixels;    // width * height
    std::vector<Palette> palettes;  // at least one, the first at row 0, ascending
};

class PackedFiles;  // machine/magazine_files.h

// The picture as 8-bit red, green, blue, row after row (width * height * 3 bytes), each row in
// the colours of its moment.
void picture_rgb(const Picture& picture, std::vector<uint8_t>& rgb);
std::vector<uint8_t> picture_rgb(const Picture& picture);
// The 8-bit red, green, blue that pixel x of row y shows.
std::array<uint8_t, 3> picture_colour(const Picture& picture, int x, int y);

struct MachineOptions {
    std::string directory = ".";  // DOS's current directory: the magazine's directory
    // A magazine read in place from a zip: its files, under the directory's (which then holds
    // only what DOS writes, and is made when it first does).
    std::shared_ptr<const PackedFiles> packed;
    bool mouse = true;           // a mouse driver answers int 33h
    bool player = true;          // a module player serves int 66h
    std::FILE* trace = nullptr;  // trace lines (ports, interrupts, frames) go here when set
    bool sound = true;           // produce sound samples (take_audio)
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
void key_down(Machine& machine, KeyCode key);                // make code now; typematic repeat while held
void key_up(Machine& machine, KeyCode key);                  // break code
void mouse_move(Machine& machine, int x, int scan_line);     // pixel x 0..639, scan line 0..349
void mouse_button(Machine& machine, int button, bool down);  // 0 left, 1 right

// Closes the machine as a window closed by its user: the program is unwound at its next call
// into the machine and run() returns exit_code.
void request_close(Machine& machine, int exit_code);

// State for hosts.
// The picture of the last complete frame. The machine makes a frame's scan lines only as far as
// something they show changes while it is drawn; the rest are made when the picture is asked
// for, from the state of that moment: the frame's true picture when asked for at its end (inside
// Host::frame), as hosts do. Asked for later, after the program changed the screen, the lines
// not made yet show the screen as it is.
const Picture& picture(Machine& machine);
// Whether the frames from now on may be pictured (picture() asked for at their end, or read by
// a host in any way). A host that knows it will not look at the next frames (a script waiting
// for its next shot) says false at a frame boundary, and the machine makes no scan lines for
// them: everything else (virtual time, the status port, sound, the trace, the picture serial)
// is the same. It says true again at the boundary before the frame it will look at. Frames are
// pictured from the start. Asked for anyway, the picture of a frame not pictured shows the
// screen as it stands at the moment it is asked for.
void set_frames_pictured(Machine& machine, bool pictured);
// A number that changes whenever picture() would give a different picture than before (it may
// also change when the picture turns out the same): a host that keeps the serial of the picture
// it presented need not look at the picture again until the serial moves.
uint64_t picture_serial(const Machine& machine);
uint64_t frame_number(const Machine& machine);
uint64_t virtual_dots(const Machine& machine);
// True while the program waits for input and nothing else is happening (a key wait of the BIOS,
// or a loop that only polls the mouse and shared memory): the moment for the host to sleep.
bool waiting_for_input(const Machine& machine);
bool program_ended(const Machine& machine);
// The BIOS's video mode (the byte it keeps at 0040:0049): 0x03 the 80x25 text screen, 0x10 the
// 640x350 16-colour screen, 0x13 the 320x200 256-colour one.
uint8_t video_mode(const Machine& machine);
// The text screen as the PC holds it at B800:0000 in mode 03h: 80 x 25 cells row after row, each
// a character byte (in the DOS code page) and an attribute byte; and the BIOS's cursor. All zero
// in the graphics modes, where B800h holds no text.
struct TextScreen {
    static constexpr int columns = 80;
    static constexpr int rows = 25;
    std::array<uint8_t, columns * rows * 2> cells{};
    int cursor_row = 0;
    int cursor_column = 0;
};
TextScreen text_screen(const Machine& machine);
// Sound produced since the last call, interleaved stereo int16 at audio_rate_hz.
void take_audio(Machine& machine, std::vector<int16_t>& out);

}  // namespace machine
