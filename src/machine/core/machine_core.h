// The inside of the machine: the record that aggregates the PC's parts, and the operations the
// parts use on each other. The program never includes this header (it sees machine.h); hosts see
// host_interface.h; the machine's own files and its tests use this.
//
// Time. Everything is measured in dots of the VGA clock (host_interface.h). A call of the
// program into the machine costs a little virtual time (the figures below) before it takes
// effect; crossing a frame boundary starts the VGA's next frame and gives the host control.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "machine/dos/dos_state.h"
#include "machine/host_interface.h"
#include "machine/machine.h"
#include "machine/player/module_player.h"
#include "machine/vga/vga.h"

namespace machine {

// ---------------------------------------------------------------------------------------------
// Memory map of conventional memory.

// The first MiB, plus the 64 KiB - 16 bytes above it that FFFF:FFFF reaches.
constexpr uint32_t memory_size = 0x110000;

constexpr uint16_t bios_data_segment = 0x0040;
constexpr uint16_t program_data_segment = 0x1000;  // 64 KiB, zero at creation
constexpr uint16_t heap_segment = 0x2000;          // the run-time library's heap
constexpr uint32_t heap_size = 120000;
constexpr uint16_t procedure_segment = 0x0F00;  // far addresses handed out by far_procedure

// Entry points of the resident code whose services the machine provides. An interrupt whose
// vector holds one of these runs that service; anything else in a vector is either a routine
// registered with far_procedure or nothing at all.
constexpr FarPtr bios_keyboard_entry{0xE987, 0xF000};     // int 9: the BIOS keyboard handler
constexpr FarPtr bios_video_entry{0xF065, 0xF000};        // int 10h
constexpr FarPtr bios_key_service_entry{0xE82E, 0xF000};  // int 16h
constexpr FarPtr bios_iret_entry{0xFF53, 0xF000};         // every other BIOS vector: IRET
constexpr FarPtr dos_entry{0x40EB, 0x0118};               // int 21h
constexpr FarPtr mouse_entry{0x0010, 0x0C80};             // int 33h, when a mouse driver is loaded
constexpr FarPtr player_entry{0x0104, 0x0D20};            // int 66h, when the player is resident

inline bool operator==(FarPtr a, FarPtr b) { return a.offset == b.offset && a.segment == b.segment; }

// ---------------------------------------------------------------------------------------------
// Costs of the program's calls, in dots (25.175 dots are one microsecond).

constexpr uint64_t cost_port = 25;                  // an ISA I/O cycle, about 1 us
constexpr uint64_t cost_video_access = 13;          // a video memory byte, about 0.5 us
constexpr uint64_t cost_memory_access = 3;          // shared memory, vector table words
constexpr uint64_t cost_flag = 1;                   // CLI, STI and other register-only calls
constexpr uint64_t cost_software_interrupt = 50;    // INT and IRET, about 2 us
constexpr uint64_t cost_hardware_interrupt = 50;    // IRQ acknowledge, entry and IRET
constexpr uint64_t cost_bios_keyboard = 500;        // the BIOS int 9 handler, about 20 us
constexpr uint64_t cost_mode_set = 125'875;         // BIOS mode set, 5 ms (it clears video memory)
constexpr uint64_t cost_teletype_text = 630;        // BIOS teletype in text mode, 25 us
constexpr uint64_t cost_teletype_graphics = 3'776;  // BIOS teletype drawing a glyph, 150 us
constexpr uint64_t cost_bios_call = 125;            // small BIOS services, 5 us
constexpr uint64_t cost_dos_call = 250;             // DOS functions without disk access, 10 us
constexpr uint64_t cost_dos_open = 12'588;          // open or create, 0.5 ms (a cached directory)
constexpr uint64_t cost_dos_close = 2'518;          // 0.1 ms
constexpr uint64_t cost_dos_transfer = 5'035;       // read, write or seek: 0.2 ms ...
constexpr uint64_t cost_dos_per_byte = 1;           // ... plus 1 dot a byte (25 MB/s from the cache)
constexpr uint64_t cost_mouse_call = 252;           // a mouse driver call, 10 us
constexpr uint64_t cost_player_call = 1'259;        // a module player call, 50 us
constexpr uint64_t cost_heap = 50;                  // the run-time library's allocator, 2 us

// ---------------------------------------------------------------------------------------------
// The parts.

struct Clock {
    uint64_t now = 0;
    uint64_t next_frame = dots_per_frame;  // frame 0 began at 0
    // A call of the program that ends before this moment needs nothing but its time: the next
    // frame boundary, or 0 while the keyboard, the interrupt controller or a close request
    // wants attention (refresh_call_limit keeps it).
    uint64_t call_limit = dots_per_frame;
    uint64_t frame = 0;  // the frame being drawn
};

struct Cpu {
    bool interrupts_enabled = true;  // IF
    int handler_depth = 0;           // routines of the program running as interrupt handlers
};

// The master 8259: only IRQ1 is wired to anything the machine models.
constexpr uint8_t pic_power_on_mask = 0xB8;  // timer, keyboard, cascade and floppy enabled
struct Pic {
    uint8_t mask = pic_power_on_mask;  // port 21h
    uint8_t request = 0;               // IRR
    uint8_t in_service = 0;            // ISR
};

// The keyboard and its controller. Bytes travel from the keyboard one at a time: a byte may be
// sent once the controller's output buffer is empty, and arrives a transfer time after that (or
// after the key event that made it, whichever is later). Its arrival fills port 60h and raises
// IRQ1. A held key repeats by the keyboard's own typematic timing.
constexpr uint64_t keyboard_transfer_dots = 25'175;    // 11 bits at ~11 kHz: about 1 ms
constexpr uint64_t typematic_delay_dots = 12'587'500;  // 500 ms
constexpr uint64_t typematic_period_dots = 2'309'633;  // 10.9 repeats a second
constexpr size_t keyboard_buffer_bytes = 16;           // the keyboard's own buffer; more are lost

struct KeyboardController {
    struct Byte {
        uint8_t value;
        uint64_t time;  // when the keyboard had it to send
    };
    std::array<Byte, keyboard_buffer_bytes> queue{};
    size_t queue_head = 0;
    size_t queue_count = 0;

    uint8_t output = 0;        // port 60h
    bool output_full = false;  // a byte has arrived and was not read yet
    uint64_t taken_time = 0;   // when port 60h was last read with a byte in it
    uint8_t port61 = 0;        // kept as written

    std::array<bool, 256> held{};  // by make code, +128 for extended keys
    bool repeating = false;
    KeyCode repeat_key{};
    uint64_t next_repeat = 0;
};

// The BIOS keyboard handler's own state beyond the BIOS data area (shift flags and buffer live
// there, at 0040:0017 and 0040:001A..003D).
struct BiosKeyboard {
    bool extended_prefix = false;  // an E0 byte came before this one
    int pause_bytes = 0;           // bytes of an E1 sequence still to swallow
    bool waiting = false;          // int 16h is waiting for a key
};

struct Mouse {
    bool present = false;
    int x = 320, y = 100;
    int min_x = 0, max_x = 639, min_y = 0, max_y = 199;
    uint16_t buttons = 0;
    int hide_count = 1;          // the driver's pointer is hidden while this is > 0
    bool host_known = false;     // the host pointer has been placed at least once
    int host_x = 0, host_y = 0;  // where the host pointer maps to, before clamping
};

struct Heap {
    struct Block {
        uint32_t offset;  // from the heap's start
        uint32_t size;
    };
    std::vector<Block> free_blocks;  // sorted by offset, never adjacent
};

struct Speaker {
    struct Beep {
        uint64_t start, end;  // dots
    };
    std::vector<Beep> beeps;  // not yet turned into samples
};

// The PC speaker's beep for the bell: 1,193,182 / 1331 Hz (the BIOS's divisor, about 896 Hz),
// an eighth of a second, during which the BIOS busy-waits.
constexpr uint64_t beep_divisor = 1331;
constexpr uint64_t pit_clock_hz = 1'193'182;
constexpr uint64_t beep_dots = dot_clock_hz / 8;
constexpr int16_t beep_amplitude = 6000;

struct Audio {
    uint64_t samples_done = 0;  // output samples (stereo pairs) handed to the host
};

// What the program did since the last frame boundary: whether it only polled for input.
constexpr uint32_t idle_poll_threshold = 32;
struct Activity {
    uint32_t polls = 0;          // int 33h function 3, int 16h AH=01h, read_shared, peek16
    bool busy = false;           // anything else (3DAh reads count neither way)
    bool frame_waiting = false;  // the last complete frame was spent polling
};

struct Machine {
    Machine(const MachineOptions& options, Host& host);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    MachineOptions options;
    Host& host;

    std::vector<uint8_t> memory;  // memory_size bytes

    Clock clock;
    Cpu cpu;
    Pic pic;
    KeyboardController keyboard;
    BiosKeyboard bios_keyboard;
    Vga vga;
    Dos dos;
    Mouse mouse;
    ModulePlayer player;
    Heap heap;
    Speaker speaker;
    Audio audio;
    Activity activity;

    std::vector<void (*)()> procedures;  // far_procedure's table
    void (*exit_procedure)() = nullptr;

    bool running = false;
    bool ended = false;
    int exit_code = 0;
    bool close_requested = false;
    int close_code = 0;
};

// The machine the program's calls go to: the one whose run() runs the program, set by run()
// alone (set_running_machine) and nowhere else. A call with no machine running is a fault of
// its caller, and aborts.
namespace calls {
inline Machine* running = nullptr;
[[noreturn, gnu::cold]] void no_machine();
}  // namespace calls
inline Machine& current_machine() {
    Machine* m = calls::running;
    if (!m) [[unlikely]]
        calls::no_machine();
    return *m;
}
// run() makes `m` the machine the calls go to, and gives back the one before.
Machine* set_running_machine(Machine* m);

// Unwinding the program. Only run() catches these.
struct ProgramEnd {
    int code;
};
struct MachineClosed {};

// ---------------------------------------------------------------------------------------------
// Operations of the parts on each other.

// Memory.
inline uint8_t* linear_pointer(Machine& m, uint32_t address) { return m.memory.data() + address; }
inline uint8_t* far_bytes(Machine& m, uint16_t segment, uint16_t offset) {
    return m.memory.data() + (uint32_t(segment) << 4) + offset;
}
uint16_t read_word(Machine& m, uint16_t segment, uint16_t offset);
void write_word(Machine& m, uint16_t segment, uint16_t offset, uint16_t value);
FarPtr read_vector(Machine& m, uint8_t number);
void write_vector(Machine& m, uint8_t number, FarPtr address);
// Bytes at segment:offset with the offset wrapping inside the segment, as the CPU addresses them.
void copy_from_memory(Machine& m, uint16_t segment, uint16_t offset, uint8_t* out, size_t count);
void copy_to_memory(Machine& m, uint16_t segment, uint16_t offset, const uint8_t* in, size_t count);

// Time: let `dots` pass (or up to `target`), starting every frame whose boundary is crossed.
void advance(Machine& m, uint64_t dots);
void advance_to(Machine& m, uint64_t target);
// The next moment at which the keyboard has something new (a byte arrives, a key repeats);
// UINT64_MAX when nothing is scheduled.
uint64_t next_keyboard_event(const Machine& m);
// The same, found at once when nothing is on its way or repeating.
inline uint64_t next_keyboard_moment(const Machine& m) {
    if (!m.keyboard.repeating && m.keyboard.queue_count == 0) return UINT64_MAX;
    return next_keyboard_event(m);
}
// Busy-waits until `target` as BIOS code does: time passes, IRQ1 is served when enabled.
void busy_wait_until(Machine& m, uint64_t target);

void deliver_pending_irq(Machine& m);
void call_program_routine(Machine& m, void (*routine)());
void (*procedure_at(const Machine& m, FarPtr address))();

// Trace lines (when MachineOptions::trace is set).
inline bool tracing(const Machine& m) { return m.options.trace != nullptr; }
void trace_line(Machine& m, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The time of a call of the program that costs `cost`, from now. The common case crosses no
// frame boundary and finds no close asked for, keyboard byte or interrupt request: the time
// passes and nothing more. call_attention does the rest (frames, keyboard, interrupts).
void call_attention(Machine& m, uint64_t target);
inline bool needs_attention(const Machine& m, uint64_t target) { return target >= m.clock.call_limit; }
// Works out Clock::call_limit anew: called wherever the frame boundary, the keyboard's bytes and
// repeat, IRQ1's request or the close request change.
inline void refresh_call_limit(Machine& m) {
    const bool attention =
        m.close_requested | m.keyboard.repeating | (m.keyboard.queue_count != 0) | ((m.pic.request & 0x02) != 0);
    m.clock.call_limit = attention ? 0 : m.clock.next_frame;
}
inline void pass_call_time(Machine& m, uint64_t cost) {
    const uint64_t target = m.clock.now + cost;
    if (needs_attention(m, target)) [[unlikely]]
        call_attention(m, target);
    else
        m.clock.now = target;
}
// Calls that do something (every call but the polls and the reads of 3DAh) count as work.
inline void call_point(Machine& m, uint64_t cost) {
    m.activity.busy = true;
    pass_call_time(m, cost);
}

// The program's most frequent calls (ports, video memory) in one shape: the time through
// call_point, then `operation` on the machine. The rare case goes out as a whole (attention,
// then the same operation), so the common one saves no registers for calls it does not make.
template <class Operation>
[[gnu::noinline, gnu::cold]] auto operation_after_attention(Machine& m, uint64_t target, Operation operation) {
    call_attention(m, target);
    return operation(m);
}
template <class Operation>
[[gnu::always_inline]] inline auto program_call(uint64_t cost, Operation operation) {
    Machine& m = current_machine();
    m.activity.busy = true;
    const uint64_t target = m.clock.now + cost;
    if (needs_attention(m, target)) [[unlikely]]
        return operation_after_attention(m, target, operation);
    m.clock.now = target;
    return operation(m);
}

// Interrupt points: the program's call costs `cost`; then a pending IRQ1 is delivered.
inline void interrupt_point(Machine& m, uint64_t cost) { call_point(m, cost); }  // a call that does something
void poll_point(Machine& m, uint64_t cost);                                      // a call that only looks for input

// Ports.
uint8_t port_in(Machine& m, uint16_t port);
void port_write(Machine& m, uint16_t port, uint8_t value);

// Keyboard controller and BIOS keyboard.
void keyboard_update(Machine& m);        // repeats and arrivals due by now
uint8_t keyboard_read_data(Machine& m);  // port 60h
void keyboard_press(Machine& m, KeyCode key);
void keyboard_release(Machine& m, KeyCode key);
bool keyboard_pending(const Machine& m);          // bytes on their way or unread
void bios_keyboard_interrupt(Machine& m);         // the int 9 handler
void bios_key_service(Machine& m, Registers& r);  // int 16h
void bios_keyboard_init(Machine& m);

// Video BIOS and the speaker.
void bios_video_service(Machine& m, Registers& r);           // int 10h
void bios_set_mode(Machine& m, uint8_t mode);                // the mode set itself, with its cost
void bios_teletype(Machine& m, uint8_t ch, uint8_t colour);  // one character, bell included; BL
void bios_video_init(Machine& m);
void beep(Machine& m);

// DOS.
void dos_service(Machine& m, Registers& r);  // int 21h
void dos_init(Machine& m);
void dos_close_all(Machine& m);
void console_output(Machine& m, const uint8_t* bytes, size_t count);  // standard output
// Code page 852 upper case of one character (int 21h function 65h).
uint8_t dos_upper_case(uint8_t ch);

// Mouse driver.
void mouse_service(Machine& m, Registers& r);  // int 33h
void mouse_host_move(Machine& m, int x, int scan_line);
void mouse_host_button(Machine& m, int button, bool down);

// Heap.
void heap_init(Heap& heap);
// Offset of a free block of `size` bytes (already rounded) from the heap's start, or -1.
int64_t heap_take(Heap& heap, uint32_t size);
// Gives a block back; false when it is not a block that can be given back.
bool heap_give(Heap& heap, uint32_t offset, uint32_t size);

// The run-time library's report of a run-time error, then the end of the program.
[[noreturn]] void report_runtime_error(Machine& m, uint16_t code, FarPtr site);

// Audio.
void audio_take(Machine& m, std::vector<int16_t>& out);

}  // namespace machine
