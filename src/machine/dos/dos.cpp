// DOS (int 21h): standard output, country-dependent capitalisation, vectors, program end; the
// file services on the magazine's directory are in dos_files.cpp, its names in dos_names.cpp.
#include <sys/stat.h>

#include <vector>

#include "machine/dos/dos_internal.h"

namespace machine {

namespace {

// 65h: capitalisation by the country's table (code page 852). AL = 20h one character in DL,
// 21h CX characters at DS:DX, 22h the ASCIIZ string at DS:DX.
void dos_capitalise(Machine& m, Registers& r) {
    switch (r.al()) {
    case 0x20:
        advance(m, cost_dos_call);
        r.dx = uint16_t((r.dx & 0xFF00) | dos_upper_case(uint8_t(r.dx)));
        return succeed(r, r.ax);
    case 0x21: {
        advance(m, cost_dos_call + uint64_t(r.cx) * 25);
        std::vector<uint8_t> text(r.cx);
        copy_from_memory(m, r.ds, r.dx, text.data(), text.size());
        for (uint8_t& c : text) c = dos_upper_case(c);
        copy_to_memory(m, r.ds, r.dx, text.data(), text.size());
        return succeed(r, r.ax);
    }
    case 0x22: {
        for (uint16_t i = 0;; ++i) {
            uint8_t* c = far_bytes(m, r.ds, uint16_t(r.dx + i));
            if (*c == 0 || i == 0xFFFF) break;
            *c = dos_upper_case(*c);
        }
        advance(m, cost_dos_call);
        return succeed(r, r.ax);
    }
    default:
        advance(m, cost_dos_call);
        return fail(r, 1);
    }
}

}  // namespace

// Code page 852: a-z and the code page's lower-case letters to their upper-case forms.
uint8_t dos_upper_case(uint8_t ch) {
    static constexpr uint8_t pairs[][2] = {
        {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xDE}, {0x86, 0x8F}, {0x87, 0x80}, {0x88, 0x9D},
        {0x89, 0xD3}, {0x8B, 0x8A}, {0x8C, 0xD7}, {0x92, 0x91}, {0x93, 0xE2}, {0x94, 0x99}, {0x96, 0x95}, {0x98, 0x97},
        {0x9C, 0x9B}, {0x9F, 0xAC}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0}, {0xA3, 0xE9}, {0xA5, 0xA4}, {0xA7, 0xA6},
        {0xA9, 0xA8}, {0xAB, 0x8D}, {0xAD, 0xB8}, {0xBE, 0xBD}, {0xC7, 0xC6}, {0xD0, 0xD1}, {0xD4, 0xD2}, {0xD8, 0xB7},
        {0xE4, 0xE3}, {0xE5, 0xD5}, {0xE7, 0xE6}, {0xEA, 0xE8}, {0xEC, 0xED}, {0xEE, 0xDD}, {0xFB, 0xEB}, {0xFD, 0xFC},
    };
    if (ch >= 'a' && ch <= 'z') return uint8_t(ch - 'a' + 'A');
    if (ch < 0x80) return ch;
    for (const auto& p : pairs)
        if (p[0] == ch) return p[1];
    return ch;
}

void dos_init(Machine& m) {
    m.dos.directory = m.options.directory.empty() ? "." : m.options.directory;
    m.dos.packed = m.options.packed.get();
    m.dos.umask = ::umask(0);
    ::umask(m.dos.umask);
    remove_left_temporaries(m.dos.directory);
    for (auto& h : m.dos.handles) h = Dos::Handle{};
    m.dos.handles[0].kind = Dos::Handle::console;
    m.dos.handles[1].kind = Dos::Handle::console;
    m.dos.handles[2].kind = Dos::Handle::console;
    m.dos.handles[3].kind = Dos::Handle::null_device;
    m.dos.handles[4].kind = Dos::Handle::null_device;
    for (auto& h : m.dos.handles) h.access = 2;
}

// Standard output: the bytes go to the host's console as they are, and to the screen through
// the BIOS teletype of the current mode, in every mode; the console device expands tabs to the
// next multiple of 8 columns; the bell beeps. The console driver hands the BIOS BX = 0007h:
// page 0 and, in the graphics modes, colour 7.
constexpr uint8_t console_colour = 0x07;

void console_output(Machine& m, const uint8_t* bytes, size_t count) {
    if (count == 0) return;
    m.host.console(bytes, count);
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] == 0x09) {
            for (int n = 0; n < 8; ++n) {
                bios_teletype(m, ' ', console_colour);
                if (m.vga.cursor_column % 8 == 0) break;
            }
        } else {
            bios_teletype(m, bytes[i], console_colour);
        }
    }
}

void dos_service(Machine& m, Registers& r) {
    if (dos_file_service(m, r)) return;
    switch (r.ah()) {
    case 0x02: {  // character output, DL
        advance(m, cost_dos_call);
        const uint8_t c = uint8_t(r.dx);
        console_output(m, &c, 1);
        r.set_al(c);
        break;
    }
    case 0x06:  // direct console output (DL = FFh would be input: nothing is waiting)
        advance(m, cost_dos_call);
        if (uint8_t(r.dx) != 0xFF) {
            const uint8_t c = uint8_t(r.dx);
            console_output(m, &c, 1);
            r.set_al(c);
        } else {
            r.zero = true;
            r.set_al(0);
        }
        break;
    case 0x09: {  // string output up to '$'
        advance(m, cost_dos_call);
        std::vector<uint8_t> text;
        for (uint16_t i = 0; i < 0xFFFF; ++i) {
            const uint8_t c = *far_bytes(m, r.ds, uint16_t(r.dx + i));
            if (c == '$') break;
            text.push_back(c);
        }
        console_output(m, text.data(), text.size());
        r.set_al('$');
        break;
    }
    case 0x19:  // current drive: C:
        advance(m, cost_dos_call);
        r.set_al(2);
        break;
    case 0x25:  // set vector AL to DS:DX
        advance(m, cost_dos_call);
        write_vector(m, r.al(), FarPtr{r.dx, r.ds});
        break;
    case 0x30:  // version: 5.0
        advance(m, cost_dos_call);
        r.ax = 0x0005;
        r.bx = 0;
        r.cx = 0;
        break;
    case 0x35: {  // get vector AL into ES:BX
        advance(m, cost_dos_call);
        const FarPtr v = read_vector(m, r.al());
        r.es = v.segment;
        r.bx = v.offset;
        break;
    }
    case 0x4C:
        exit_program(r.al());
    case 0x65:
        dos_capitalise(m, r);
        break;
    default:
        advance(m, cost_dos_call);
        fail(r, 1);  // invalid function
        break;
    }
}

}  // namespace machine
