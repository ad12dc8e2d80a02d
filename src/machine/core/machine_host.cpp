// The machine as hosts see it: made, run with a program, fed with input, read for state.
#include <exception>

#include "machine/core/machine_core.h"

namespace machine {

namespace {

// The BIOS data area at power-on, as far as anything reads it.
void bios_data_init(Machine& m) {
    write_word(m, bios_data_segment, 0x10, 0x0026);  // equipment: VGA in colour, 80 columns
    write_word(m, bios_data_segment, 0x13, 640);     // KiB of conventional memory
}

void vector_table_init(Machine& m) {
    for (int n = 0; n < 256; ++n) write_vector(m, uint8_t(n), FarPtr{});
    for (int n = 0; n < 0x20; ++n) write_vector(m, uint8_t(n), bios_iret_entry);
    write_vector(m, 0x09, bios_keyboard_entry);
    write_vector(m, 0x10, bios_video_entry);
    write_vector(m, 0x16, bios_key_service_entry);
    write_vector(m, 0x21, dos_entry);
    if (m.mouse.present) write_vector(m, 0x33, mouse_entry);
    if (m.player.present) write_vector(m, 0x66, player_entry);
}

// Every way out leaves the PC as the program found it: the BIOS's keyboard handler in vector 9
// and IRQ1 unmasked, interrupts enabled, no open files, the player stopped, the text screen.
// None of this runs program code.
void clean_up(Machine& m) {
    m.running = false;
    m.ended = true;
    m.cpu.interrupts_enabled = true;
    m.cpu.handler_depth = 0;
    m.bios_keyboard.waiting = false;
    write_vector(m, 0x09, bios_keyboard_entry);
    m.pic.mask = uint8_t((m.pic.mask & ~0x02) | (pic_power_on_mask & 0x02));
    m.pic.in_service = 0;
    player_shutdown(m.player, m.clock.now);
    dos_close_all(m);
    if (m.vga.mode != VideoMode::text) bios_set_mode(m, 0x03);
    // One more frame, so that the picture hosts take afterwards is the clean screen.
    advance_to(m, m.clock.next_frame);
}

}  // namespace

Machine::Machine(const MachineOptions& opts, Host& h) : options(opts), host(h), memory(memory_size, 0) {
    mouse.present = options.mouse;
    player.present = options.player;
    player.directory = options.directory;
    player.packed = options.packed.get();
    vga_init(vga, 0);
    vector_table_init(*this);
    bios_data_init(*this);
    bios_video_init(*this);
    bios_keyboard_init(*this);
    dos_init(*this);
    heap_init(heap);
}

Machine::~Machine() { dos_close_all(*this); }

void MachineDeleter::operator()(Machine* m) const { delete m; }

MachinePtr create_machine(const MachineOptions& options, Host& host) { return MachinePtr(new Machine(options, host)); }

int run(Machine& m, void (*program)()) {
    Machine* const previous = set_running_machine(&m);
    m.running = true;
    m.ended = false;
    int code = 0;
    try {
        try {
            program();
            exit_program(0);  // a program that returns ends as Halt(0) does
        } catch (const ProgramEnd& end) {
            code = end.code;
        } catch (const MachineClosed&) {
            code = m.close_code;
        }
    } catch (...) {
        // A fault of the program itself: leave the machine clean and pass it on.
        try {
            clean_up(m);
        } catch (...) {}
        set_running_machine(previous);
        throw;
    }
    m.exit_code = code;
    try {
        clean_up(m);
    } catch (const ProgramEnd&) {
    } catch (const MachineClosed&) {}
    set_running_machine(previous);
    return code;
}

void key_down(Machine& m, KeyCode key) { keyboard_press(m, key); }
void key_up(Machine& m, KeyCode key) { keyboard_release(m, key); }
void mouse_move(Machine& m, int x, int scan_line) { mouse_host_move(m, x, scan_line); }
void mouse_button(Machine& m, int button, bool down) { mouse_host_button(m, button, down); }

void request_close(Machine& m, int exit_code) {
    if (m.close_requested) return;
    m.close_requested = true;
    refresh_call_limit(m);
    m.close_code = exit_code;
}

const Picture& picture(Machine& m) { return vga_picture(m.vga); }
void set_frames_pictured(Machine& m, bool pictured) { vga_set_frames_pictured(m.vga, pictured); }
uint64_t picture_serial(const Machine& m) { return vga_picture_serial(m.vga); }
uint64_t frame_number(const Machine& m) { return m.clock.frame; }
uint64_t virtual_dots(const Machine& m) { return m.clock.now; }

// Waiting for input: int 16h is waiting for a key, or the last complete frame was spent only
// polling (the mouse, int 16h's "is there a key", memory shared with the keyboard handler, the
// vector table; reads of 3DAh neither count nor spoil it) at least idle_poll_threshold times,
// and no keyboard byte is on its way or unread.
bool waiting_for_input(const Machine& m) {
    if (m.ended) return false;
    if (keyboard_pending(m)) return false;
    return m.bios_keyboard.waiting || m.activity.frame_waiting;
}

bool program_ended(const Machine& m) { return m.ended; }

uint8_t video_mode(const Machine& m) { return uint8_t(m.vga.mode); }

TextScreen text_screen(const Machine& m) {
    TextScreen screen;
    if (m.vga.mode != VideoMode::text) return screen;
    // Character and attribute bytes stand in planes 0 and 1, one cell a plane address.
    for (unsigned cell = 0; cell < TextScreen::columns * TextScreen::rows; ++cell) {
        screen.cells[2 * cell] = vga_plane_byte(m.vga, 0, cell);
        screen.cells[2 * cell + 1] = vga_plane_byte(m.vga, 1, cell);
    }
    screen.cursor_row = m.vga.cursor_row;
    screen.cursor_column = m.vga.cursor_column;
    return screen;
}

void take_audio(Machine& m, std::vector<int16_t>& out) { audio_take(m, out); }

}  // namespace machine
