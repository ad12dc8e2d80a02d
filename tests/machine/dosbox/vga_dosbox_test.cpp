// The VGA model against DOSBox: sequences of register writes, latch reads, byte writes and latch
// copies in all four write modes become a .COM program that sets mode 10h, carries them out and
// writes the four planes (and what its reads returned) to a file. DOSBox runs it headless, the
// model runs the same sequences, and every byte must agree.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "machine/vga/vga.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned dumped_bytes = 28000;  // per plane: the 640x350 screen at 80-byte rows

struct Op {
    enum Kind { set_gc, set_seq, read, write, copy, fill, in_gc } kind;
    uint16_t a = 0;     // register index or offset (copy: source)
    uint16_t b = 0;     // copy: destination
    uint16_t n = 0;     // copy, fill: byte count (1..dumped_bytes)
    uint8_t value = 0;  // register value or byte written
};

struct Sequence {
    std::string name;
    std::vector<Op> ops;
};

// What one sequence leaves: the four planes' first bytes and the values its reads returned.
struct Result {
    std::vector<uint8_t> planes[4];
    std::vector<uint8_t> reads;
};

// --- building sequences -------------------------------------------------------------------

struct Builder {
    Sequence s;
    explicit Builder(std::string name) { s.name = std::move(name); }
    Builder& gc(uint8_t index, uint8_t value) { return add({Op::set_gc, index, 0, 0, value}); }
    Builder& seq(uint8_t index, uint8_t value) { return add({Op::set_seq, index, 0, 0, value}); }
    Builder& read(uint16_t offset) { return add({Op::read, offset}); }
    Builder& write(uint16_t offset, uint8_t value) { return add({Op::write, offset, 0, 0, value}); }
    Builder& copy(uint16_t from, uint16_t to, uint16_t n) { return add({Op::copy, from, to, n}); }
    Builder& fill(uint16_t offset, uint16_t n, uint8_t value) { return add({Op::fill, offset, 0, n, value}); }
    Builder& in_gc(uint8_t index) { return add({Op::in_gc, index}); }
    Builder& add(Op op) {
        s.ops.push_back(op);
        return *this;
    }
};

// Every sequence starts from the same state: mode 10h registers and an empty screen.
Builder begin(std::string name) {
    Builder b(std::move(name));
    b.gc(0, 0).gc(1, 0).gc(2, 0).gc(3, 0).gc(4, 0).gc(5, 0).gc(7, 0x0F).gc(8, 0xFF).seq(2, 0x0F);
    b.fill(0, dumped_bytes, 0x00);
    return b;
}

// A background to draw on: pixel colours varying by byte and plane.
void background(Builder& b) {
    for (int plane = 0; plane < 4; ++plane) {
        b.seq(2, uint8_t(1 << plane));
        b.fill(uint16_t(1000 * plane), 3000, uint8_t(0x35 * (plane + 1)));
    }
    b.seq(2, 0x0F);
}

std::vector<Sequence> fixed_sequences() {
    std::vector<Sequence> out;
    {
        // Pixel plots in write mode 2, the mode register read back and its other bits kept.
        Builder b = begin("plots_in_write_mode_2");
        background(b);
        b.in_gc(5).gc(5, 0x02).in_gc(5);
        for (int i = 0; i < 64; ++i) {
            const int x = (i * 37) % 640, y = (i * 11) % 350;
            const uint16_t offset = uint16_t(80 * y + x / 8);
            b.gc(8, uint8_t(0x80 >> (x % 8))).read(offset).write(offset, uint8_t(i));
        }
        // A run of plots across one byte, as the markers are drawn.
        for (int x = 0; x < 8; ++x) b.gc(8, uint8_t(0x80 >> x)).read(4000).write(4000, uint8_t(x + 3));
        out.push_back(b.s);
    }
    {
        // Glyph rows in write mode 3 over the background, several colours.
        Builder b = begin("glyphs_in_write_mode_3");
        background(b);
        b.gc(5, 0x03).gc(8, 0xFF);
        const uint8_t glyph[12] = {0x00, 0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x00, 0xFF, 0x81};
        for (int colour = 0; colour < 16; ++colour) {
            b.gc(0, uint8_t(colour));
            for (int r = 0; r < 12; ++r) {
                const uint16_t offset = uint16_t(80 * (10 + r) + 2 * colour + 1);
                b.read(offset).write(offset, glyph[r]);
            }
        }
        out.push_back(b.s);
    }
    {
        // Latch copies in write mode 1: rectangles, overlapping runs in both directions, and
        // copies under a partial map mask.
        Builder b = begin("latch_copies_in_write_mode_1");
        background(b);
        b.gc(5, 0x01).gc(8, 0x00);
        for (int r = 0; r < 20; ++r) b.copy(uint16_t(80 * r + 3), uint16_t(80 * (100 + r) + 40), 30);
        b.copy(500, 510, 200).copy(2500, 2490, 200);
        b.seq(2, 0x05).copy(1000, 20000, 300).seq(2, 0x0A).copy(3000, 20300, 300).seq(2, 0x0F);
        out.push_back(b.s);
    }
    {
        // A blit in write mode 0, one plane at a time through the map mask, then the pointer:
        // write mode 0 with set/reset through bit masks.
        Builder b = begin("blit_per_plane_and_pointer");
        background(b);
        b.gc(5, 0x00).gc(1, 0x00).gc(8, 0xFF);
        for (int plane = 0; plane < 4; ++plane) {
            b.seq(2, uint8_t(1 << plane));
            for (int i = 0; i < 200; ++i) b.write(uint16_t(8000 + 80 * (i / 40) + i % 40), uint8_t(i * (plane + 3)));
        }
        b.seq(2, 0x0F);
        b.gc(0, 0x0F).gc(1, 0x0F);
        const uint8_t shape[7] = {0xC0, 0xF0, 0x7C, 0x7F, 0x3C, 0x36, 0x03};
        for (int k = 0; k < 7; ++k)
            b.gc(8, shape[k]).read(uint16_t(8100 + 80 * k)).write(uint16_t(8100 + 80 * k), 0x00);
        out.push_back(b.s);
    }
    {
        // Rotation, logical operations and read map select with every write mode.
        Builder b = begin("rotate_function_and_read_map");
        background(b);
        uint16_t offset = 100;
        for (int mode = 0; mode < 4; ++mode) {
            for (int function = 0; function < 4; ++function) {
                for (int rotate : {0, 1, 3, 7}) {
                    b.gc(5, uint8_t(mode))
                        .gc(3, uint8_t(function << 3 | rotate))
                        .gc(0, uint8_t(rotate * 5))
                        .gc(1, uint8_t(function * 4 + 1));
                    b.gc(8, uint8_t(0xF7 >> rotate))
                        .read(uint16_t(offset + 1000))
                        .write(offset, uint8_t(0x96 + mode * 16 + rotate));
                    b.gc(4, uint8_t(rotate & 3)).read(offset);
                    offset = uint16_t(offset + 7);
                }
            }
        }
        out.push_back(b.s);
    }
    {
        // Colour compare reads (read mode 1) over the background.
        Builder b = begin("colour_compare_reads");
        background(b);
        for (int colour = 0; colour < 16; ++colour) {
            b.gc(2, uint8_t(colour)).gc(7, uint8_t(colour * 7)).gc(5, 0x08);
            for (int i = 0; i < 6; ++i) b.read(uint16_t(900 + 500 * i + colour));
        }
        b.gc(5, 0x00);
        out.push_back(b.s);
    }
    return out;
}

Sequence random_sequence(uint32_t seed, int count) {
    std::mt19937 rng(seed);
    auto pick = [&](unsigned n) { return unsigned(rng() % n); };
    Builder b = begin("random_" + std::to_string(seed));
    background(b);
    auto offset = [&] { return uint16_t(pick(dumped_bytes)); };
    for (int i = 0; i < count; ++i) {
        const unsigned what = pick(100);
        if (what < 30) {
            static const uint8_t gc_registers[] = {0, 1, 2, 3, 4, 5, 7, 8};
            const uint8_t index = gc_registers[pick(8)];
            uint8_t value = uint8_t(rng());
            if (index == 5) value = uint8_t(pick(4) | (pick(4) == 0 ? 0x08 : 0x00));  // write and read mode only
            b.gc(index, value);
        } else if (what < 36) {
            b.seq(2, uint8_t(pick(16)));
        } else if (what < 55) {
            b.read(offset());
        } else if (what < 70) {
            b.write(offset(), uint8_t(rng()));
        } else if (what < 92) {
            const uint16_t o = offset();
            b.read(o).write(o, uint8_t(rng()));
        } else {
            const uint16_t n = uint16_t(1 + pick(120));
            b.copy(uint16_t(pick(dumped_bytes - n)), uint16_t(pick(dumped_bytes - n)), n);
        }
    }
    return b.s;
}

// --- the model ----------------------------------------------------------------------------

Result run_model(machine::Vga& vga, const Sequence& s) {
    Result r;
    uint64_t t = 0;
    auto out = [&](uint16_t port, uint8_t v) { machine::vga_out(vga, port, v, t++); };
    for (const Op& op : s.ops) {
        switch (op.kind) {
        case Op::set_gc:
            out(0x3CE, uint8_t(op.a)), out(0x3CF, op.value);
            break;
        case Op::set_seq:
            out(0x3C4, uint8_t(op.a)), out(0x3C5, op.value);
            break;
        case Op::read:
            r.reads.push_back(machine::vga_read(vga, op.a, t++));
            break;
        case Op::write:
            machine::vga_write(vga, op.a, op.value, t++);
            break;
        case Op::copy:
            // As the program does it: the byte read is the byte written.
            for (unsigned i = 0; i < op.n; ++i) {
                const uint8_t v = machine::vga_read(vga, uint16_t(op.a + i), t++);
                machine::vga_write(vga, uint16_t(op.b + i), v, t++);
            }
            break;
        case Op::fill:
            for (unsigned i = 0; i < op.n; ++i) machine::vga_write(vga, uint16_t(op.a + i), op.value, t++);
            break;
        case Op::in_gc:
            out(0x3CE, uint8_t(op.a));
            r.reads.push_back(machine::vga_in(vga, 0x3CF, t++));
            break;
        }
    }
    out(0x3CE, 5), out(0x3CF, 0);
    for (int plane = 0; plane < 4; ++plane) {
        out(0x3CE, 4), out(0x3CF, uint8_t(plane));
        for (unsigned o = 0; o < dumped_bytes; ++o) r.planes[plane].push_back(machine::vga_read(vga, uint16_t(o), t++));
    }
    return r;
}

// --- the program for DOSBox ---------------------------------------------------------------

std::string hex(unsigned v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", v);
    return buffer;
}

std::string program(const std::vector<Sequence>& sequences) {
    std::ostringstream a;
    a << "cpu 8086\norg 100h\n"
         "  mov ax, 0x0010\n  int 10h\n"
         "  mov ah, 3Ch\n  xor cx, cx\n  mov dx, file_name\n  int 21h\n  jc failed\n  mov [handle], ax\n"
         "  mov ax, cs\n  add ax, 0x1000\n  mov [buffer_segment], ax\n"
         "  mov ax, 0xA000\n  mov es, ax\n";
    for (const Sequence& s : sequences) {
        a << "; " << s.name << "\n  mov bx, reads\n";
        for (const Op& op : s.ops) {
            switch (op.kind) {
            case Op::set_gc:
            case Op::set_seq: {
                const unsigned port = op.kind == Op::set_gc ? 0x3CE : 0x3C4;
                a << "  mov dx, " << hex(port) << "\n  mov al, " << hex(op.a) << "\n  out dx, al\n  inc dx\n  mov al, "
                  << hex(op.value) << "\n  out dx, al\n";
                break;
            }
            case Op::read:
                a << "  mov al, [es:" << hex(op.a) << "]\n  mov [bx], al\n  inc bx\n";
                break;
            case Op::write:
                a << "  mov byte [es:" << hex(op.a) << "], " << hex(op.value) << "\n";
                break;
            case Op::copy:
                a << "  mov si, " << hex(op.a) << "\n  mov di, " << hex(op.b) << "\n  mov cx, " << hex(op.n)
                  << "\n  call copy\n";
                break;
            case Op::fill:
                a << "  mov di, " << hex(op.a) << "\n  mov cx, " << hex(op.n) << "\n  mov al, " << hex(op.value)
                  << "\n  rep stosb\n";
                break;
            case Op::in_gc:
                a << "  mov dx, 0x3CE\n  mov al, " << hex(op.a)
                  << "\n  out dx, al\n  inc dx\n  in al, dx\n  mov [bx], al\n  inc bx\n";
                break;
            }
        }
        a << "  call dump\n";
    }
    a << "  mov bx, [handle]\n  mov ah, 3Eh\n  int 21h\n"
         "failed:\n  mov ax, 4C00h\n  int 21h\n"
         // copy: CX bytes from ES:SI to ES:DI, a read and a write each, ascending.
         "copy:\n  mov al, [es:si]\n  mov [es:di], al\n  inc si\n  inc di\n  loop copy\n  ret\n"
         // dump: read mode 0, each plane through read map select into the buffer, then to the
         // file; then the bytes the reads returned (from `reads` up to BX).
         "dump:\n  push bx\n  mov dx, 0x3CE\n  mov al, 5\n  out dx, al\n  inc dx\n  xor al, al\n  out dx, al\n"
         "  xor bp, bp\n"
         ".plane:\n  mov dx, 0x3CE\n  mov al, 4\n  out dx, al\n  inc dx\n  mov ax, bp\n  out dx, al\n"
         "  push ds\n  push es\n  mov ax, 0xA000\n  mov ds, ax\n  mov es, [cs:buffer_segment]\n  xor si, si\n  xor di, "
         "di\n"
         "  mov cx, "
      << dumped_bytes
      << "\n  rep movsb\n  pop es\n  pop ds\n"
         "  push ds\n  mov bx, [handle]\n  mov ds, [cs:buffer_segment]\n  xor dx, dx\n  mov cx, "
      << dumped_bytes
      << "\n"
         "  mov ah, 40h\n  int 21h\n  pop ds\n"
         "  inc bp\n  cmp bp, 4\n  jb .plane\n"
         "  pop cx\n  sub cx, reads\n  jz .done\n  mov dx, reads\n  mov bx, [handle]\n  mov ah, 40h\n  int 21h\n"
         ".done:\n  ret\n"
         "file_name: db 'PLANES.BIN', 0\n"
         "handle: dw 0\nbuffer_segment: dw 0\n"
         "section .bss\nreads: resb 4096\n";
    return a.str();
}

bool on_path(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A .COM program, its reads buffer and its stack share one 64 KiB segment.
constexpr uintmax_t largest_program = 60000;

// Assembles the sequences into one program, runs it in DOSBox and splits the dump. A batch whose
// program would not fit is split in two and run as two programs.
std::vector<Result> run_dosbox(const std::vector<Sequence>& sequences, const std::vector<size_t>& read_counts) {
    harness::TempDir dir("vorx_vga_dosbox");
    const fs::path c = dir.path() / "c";
    fs::create_directories(c);
    {
        std::ofstream(dir.path() / "test.asm") << program(sequences);
        std::ofstream conf(dir.path() / "dosbox.conf");
        conf << "[sdl]\nfullscreen=false\noutput=surface\n"
                "[dosbox]\nmachine=vgaonly\nmemsize=4\n"
                "[cpu]\ncore=normal\ncycles=max\n"
                "[mixer]\nnosound=true\n[sblaster]\nsbtype=none\n[gus]\ngus=false\n"
                "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n[midi]\nmpu401=none\n[autoexec]\n";
    }
    const std::string q = '\'' + dir.path().string() + '\'';
    const std::string assemble = "nasm -f bin -o " + q + "/c/TEST.COM " + q + "/test.asm 2>" + q + "/nasm.log";
    if (std::system(assemble.c_str()) != 0) {
        std::ifstream log(dir.path() / "nasm.log");
        ADD_FAILURE() << "nasm failed: " << std::string(std::istreambuf_iterator<char>(log), {});
        return {};
    }
    if (fs::file_size(c / "TEST.COM") > largest_program) {
        if (sequences.size() < 2) {
            ADD_FAILURE() << sequences.front().name << " alone makes a program too large for a .COM file";
            return {};
        }
        const size_t half = sequences.size() / 2;
        std::vector<Result> results = run_dosbox({sequences.begin(), sequences.begin() + long(half)},
                                                 {read_counts.begin(), read_counts.begin() + long(half)});
        std::vector<Result> rest = run_dosbox({sequences.begin() + long(half), sequences.end()},
                                              {read_counts.begin() + long(half), read_counts.end()});
        if (results.size() != half || rest.size() != sequences.size() - half) return {};
        for (Result& r : rest) results.push_back(std::move(r));
        return results;
    }
    const std::string run = "HOME=" + q + " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -noconsole -conf " + q +
                            "/dosbox.conf -c 'mount c " + c.string() + "' -c 'c:' -c 'TEST.COM' -c 'exit' >" + q +
                            "/dosbox.log 2>&1";
    (void)std::system(run.c_str());  // its exit code says nothing; the dump's size does

    std::ifstream in(c / "PLANES.BIN", std::ios::binary);
    std::vector<uint8_t> dump((std::istreambuf_iterator<char>(in)), {});
    size_t expected = 0;
    for (size_t n : read_counts) expected += 4 * dumped_bytes + n;
    if (dump.size() != expected) {
        ADD_FAILURE() << "DOSBox's dump has " << dump.size() << " bytes, expected " << expected;
        return {};
    }
    std::vector<Result> results;
    size_t at = 0;
    for (size_t n : read_counts) {
        Result r;
        for (auto& plane : r.planes) {
            plane.assign(dump.begin() + long(at), dump.begin() + long(at + dumped_bytes));
            at += dumped_bytes;
        }
        r.reads.assign(dump.begin() + long(at), dump.begin() + long(at + n));
        at += n;
        results.push_back(std::move(r));
    }
    return results;
}

void compare_with_dosbox(const std::vector<Sequence>& sequences) {
    ASSERT_TRUE(on_path("dosbox")) << "dosbox is needed for this test (make setup installs it)";
    ASSERT_TRUE(on_path("nasm")) << "nasm is needed for this test (make setup installs it)";

    auto vga = std::make_unique<machine::Vga>();
    machine::vga_init(*vga, 0);
    machine::vga_set_mode(*vga, 0x10, 0);
    std::vector<Result> model;
    std::vector<size_t> read_counts;
    for (const Sequence& s : sequences) {
        model.push_back(run_model(*vga, s));
        read_counts.push_back(model.back().reads.size());
        ASSERT_LE(read_counts.back(), 4096u);
    }
    const std::vector<Result> dosbox = run_dosbox(sequences, read_counts);
    ASSERT_EQ(dosbox.size(), sequences.size());
    for (size_t i = 0; i < sequences.size(); ++i) {
        SCOPED_TRACE(sequences[i].name);
        for (int plane = 0; plane < 4; ++plane) {
            const auto& m = model[i].planes[plane];
            const auto& d = dosbox[i].planes[plane];
            size_t first = 0;
            while (first < m.size() && m[first] == d[first]) ++first;
            EXPECT_EQ(first, m.size()) << "plane " << plane << " differs first at offset " << first << ": model "
                                       << hex(m[first < m.size() ? first : 0]) << ", DOSBox "
                                       << hex(d[first < d.size() ? first : 0]);
        }
        EXPECT_EQ(model[i].reads, dosbox[i].reads) << "values returned by reads";
    }
}

TEST(VgaAgainstDosbox, TheReadersOperations) { compare_with_dosbox(fixed_sequences()); }

TEST(VgaAgainstDosbox, SeededRandomSequences) {
    std::vector<Sequence> sequences;
    for (uint32_t seed = 1; seed <= 16; ++seed) sequences.push_back(random_sequence(seed, 500));
    compare_with_dosbox(sequences);
}

}  // namespace
