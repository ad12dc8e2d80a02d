// The configuration file vorx.cfg and the setup dialog on the text screen.
//
// Every operation on the file and every line the dialog prints is tested at once: a failure is
// a run-time error with the DOS error code (101 for a write that falls short, 100 for a read that
// does), reported at the call site of the operation (code segment of the shell, one offset per
// checked operation: see the site_ constants).
#include <cstring>

#include "machine/machine.h"
#include "program/archive/dos_file.h"
#include "program/shell/shell.h"
#include "program/state.h"

namespace vorx {

// This file's own, declared ahead of their first use.
static uint8_t wait_bios_key();

namespace {

constexpr uint16_t shell_subsystem = 1;
constexpr uint16_t short_read = 100;
constexpr uint16_t short_write = 101;

// Call sites of the checked operations.
constexpr machine::FarPtr site_config_open = machine::call_site(shell_subsystem, 0x01);
constexpr machine::FarPtr site_config_read = machine::call_site(shell_subsystem, 0x02);
constexpr machine::FarPtr site_config_close = machine::call_site(shell_subsystem, 0x03);
constexpr machine::FarPtr site_new_config_create = machine::call_site(shell_subsystem, 0x04);
constexpr machine::FarPtr site_new_config_write = machine::call_site(shell_subsystem, 0x05);
constexpr machine::FarPtr site_new_config_close = machine::call_site(shell_subsystem, 0x06);
// The dialog's lines: 0x20 + the line's number in order of first appearance (Line below).
constexpr uint16_t site_first_line = 0x20;

constexpr uint8_t read_write_access = 2;
constexpr uint16_t normal_attributes = 0;
const char* const config_file_name = format::config_file;

constexpr uint16_t rate_table[5] = {298, 149, 99, 74, 54};
constexpr uint16_t port_table[12] = {0x200, 0x210, 0x220, 0x230, 0x240, 0x250,
                                     0x260, 0x270, 0x280, 0x290, 0x2A0, 0x2B0};
constexpr uint16_t wavetable_device = 7;
constexpr uint16_t wavetable_rate = 44000;

// The dialog's lines, in the code page of the text screen (0xA2 is the o with an acute accent).
enum Line : uint8_t {
    line_question,
    line_intro,
    line_empty,
    line_music,
    line_device_0,
    line_device_1,
    line_device_2,
    line_device_3,
    line_device_4,
    line_device_5,
    line_device_6,
    line_port,
    line_irq,
    line_dma,
    line_rate_title,
    line_rate_0,
    line_rate_1,
    line_rate_2,
    line_rate_3,
    line_rate_4,
    line_colour_title,
    line_colour_0,
};
const char* const line_texts[] = {
    "Chcesz namieszac w setupie czy nie (t/n)?",
    "Machnij no setup jaki masz.",
    "",
    "Muzyka:",
    "0 - Cisza stereo",
    "1 - KurVax w rapecie 1",
    "2 - KurVax w rapecie 2",
    "3 - Sound Blaster bardzo kichowaty",
    "4 - PC Sriker",
    "5 - Sound Blaster kichowaty ( stereo )",
    "6 - GUwnuS",
    "Wybierz numer portu ( 0=$200, 1=$210, 2=$220, ..., b=$2b0 )",
    "Wybierz numer przerwania ( 1=irq1, 2=irq2, ..., b=irq11, ..., f=irq15 )",
    "Wybierz numer DMA ( 0,1,3,5,6,7 )",
    "Wybierz czestotliwosc:",
    "0 -  4000 Hz ( dla b. powolnych zlomow )",
    "1 -  8000 Hz",
    "2 - 12000 Hz",
    "3 - 16000 Hz",
    "4 - 22000 Hz",
    "Wybierz kolor ekranu:",
    "0 - czerwony ( standardowy )",
    "1 - g\xA2wienkowy ( brazowy dla debili )",
    "2 - zielony",
    "3 - granatowy",
    "4 - jasny zielony",
    "5 - fioletowoniebieski",
    "6 - siary ( dla monitorow mono )",
    "7 - zielonozolty",
    "8 - filietowy",
    "9 - seledynowy",
};

// An ASCIIZ copy of a name in the data segment, for DOS.
const uint8_t* dos_name(uint8_t* buffer, const char* name) {
    std::memcpy(buffer, name, std::strlen(name) + 1);
    return buffer;
}

// Stops the program at site when a call failed or moved fewer bytes than wanted.
void check_transfer(DosResult r, uint16_t wanted, uint16_t short_code, machine::FarPtr site) {
    if (!r.ok) machine::runtime_error(r.value, site);
    if (r.value != wanted) machine::runtime_error(short_code, site);
}

void check(DosResult r, machine::FarPtr site) {
    if (!r.ok) machine::runtime_error(r.value, site);
}

// One line and its CR LF, as one write to standard output.
void print_line(uint8_t line) {
    uint8_t* buffer = state().console_line;
    size_t n = std::strlen(line_texts[line]);
    std::memcpy(buffer, line_texts[line], n);
    buffer[n] = '\r';
    buffer[n + 1] = '\n';
    uint16_t length = uint16_t(n + 2);
    check_transfer(dos_write(standard_output, buffer, length), length, short_write,
                   machine::call_site(shell_subsystem, uint16_t(site_first_line + line)));
}

void print_lines(uint8_t first, uint8_t count) {
    for (uint8_t i = 0; i < count; ++i) print_line(uint8_t(first + i));
}

// The first key whose character is in accepted; other keys are ignored without a trace.
uint8_t wait_for(const char* accepted) {
    for (;;) {
        uint8_t key = wait_bios_key();
        if (key != 0 && std::strchr(accepted, key)) return key;
    }
}

// The value of a hexadecimal digit key ('0'..'9', 'a'..'f').
uint8_t digit_value(uint8_t key) { return key <= '9' ? uint8_t(key - '0') : uint8_t(key - 'a' + 10); }

}  // namespace

static uint8_t wait_bios_key() {
    machine::Registers r;
    r.ax = 0x0000;
    machine::interrupt(0x16, r);
    return r.al();
}

void read_config() {
    ProgramState& s = state();
    DosResult opened = dos_open(dos_name(s.dos_name, config_file_name), read_write_access);
    check(opened, site_config_open);
    uint16_t file = opened.value;
    check_transfer(dos_read(file, &s.config, sizeof s.config), sizeof s.config, short_read, site_config_read);
    check(dos_close(file), site_config_close);
}

// vorx.cfg is created (or truncated) and the 12 bytes written and closed, each call checked. The
// machine's DOS keeps the old file whole until the close (a failed write or a stop on the way
// leaves it as it was).
void write_config() {
    ProgramState& s = state();
    DosResult created = dos_create(dos_name(s.dos_name, config_file_name), normal_attributes);
    check(created, site_new_config_create);
    uint16_t file = created.value;
    check_transfer(dos_write(file, &s.config, sizeof s.config), sizeof s.config, short_write, site_new_config_write);
    check(dos_close(file), site_new_config_close);
}

void setup_dialog() {
    ProgramState& s = state();
    print_line(line_question);
    uint8_t answer = wait_for("tTnN");
    if (answer == 'n' || answer == 'N') return;

    print_line(line_intro);
    print_line(line_empty);
    print_line(line_empty);
    print_line(line_music);
    print_lines(line_device_0, 7);
    s.device_key = uint8_t(wait_for("0123456") - '0');

    bool card_questions = s.device_key == 3 || s.device_key == 5 || s.device_key == 6;
    if (card_questions) {
        print_line(line_port);
        s.port_index = digit_value(wait_for("0123456789ab"));
        print_line(line_irq);
        s.irq_choice = digit_value(wait_for("123456789abcdef"));
        print_line(line_dma);
        s.dma_choice = uint8_t(wait_for("013567") - '0');
    } else {
        s.port_index = 2;
        s.irq_choice = 7;
        s.dma_choice = 1;
    }
    if (s.device_key >= 1 && s.device_key <= 5) {
        print_lines(line_rate_title, 6);
        s.rate_index = uint8_t(wait_for("01234") - '0');
    }

    uint16_t device = s.device_key <= 4 ? s.device_key : uint16_t(s.device_key + 1);
    s.config.sound_device = device;
    s.config.rate_value = device == wavetable_device ? wavetable_rate : rate_table[s.rate_index];
    s.config.dma_channel = s.dma_choice;
    s.config.irq_number = s.irq_choice;
    s.config.io_port = port_table[s.port_index];

    print_lines(line_colour_title, 11);
    s.config.colour_scheme = uint16_t(wait_for("0123456789") - '0');
    write_config();
}

}  // namespace vorx
