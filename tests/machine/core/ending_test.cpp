// The ways a program ends (normal end, exit code, run-time error, heap exhaustion, the host
// closing the machine), the report they make, and the clean machine each leaves.
#include <gtest/gtest.h>

#include "support/machine_test.h"

using namespace machine_test;

namespace {

// Filled only by the exit procedure and cleared at the start of each case, so an empty list means
// that the procedure did not run.
std::vector<std::string> g_events;

// Each program calls this first, so that the machine has a vector, an interrupt mask, a video mode
// and a player to put back and expect_clean can't pass on an untouched machine.
void take_keyboard_and_graphics() {
    static auto own = [] {
        machine::in8(0x60);
        machine::out8(0x20, 0x20);
    };
    machine::out8(0x21, machine::in8(0x21) | 0x02);  // IRQ1 masked, as while the vector is rewritten
    const machine::FarPtr h = machine::far_procedure(+own);
    // The keyboard's IRQ1 is interrupt 9, and 9 * 4 = 24h: the offset word goes there and the
    // segment word two bytes higher.
    machine::poke16(0, 0x24, h.offset);
    machine::poke16(0, 0x26, h.segment);
    machine::Registers r;
    r.ax = 0x0010;
    machine::interrupt(0x10, r);
    r.ax = 0x0000;  // player_init with an empty record
    machine::interrupt(0x66, r);
    r.ax = 0x0100;
    machine::interrupt(0x66, r);
}

void expect_clean(const machine::Machine& m) {
    EXPECT_EQ(m.memory[0x24] | (m.memory[0x25] << 8), machine::bios_keyboard_entry.offset);
    EXPECT_EQ(m.memory[0x26] | (m.memory[0x27] << 8), machine::bios_keyboard_entry.segment);
    EXPECT_EQ(m.pic.mask & 0x02, 0);
    EXPECT_EQ(m.vga.mode, machine::VideoMode::text);
    EXPECT_FALSE(m.player.playing);
    EXPECT_TRUE(m.cpu.interrupts_enabled);
    EXPECT_TRUE(machine::program_ended(m));
}

struct Ending {
    const char* name;
    void (*program)();
    int exit_code;
    const char* output;
    bool exit_procedure_runs;
};

const Ending endings[] = {
    {"returns", [] { take_keyboard_and_graphics(); }, 0, "", true},
    {"exit code",
     [] {
         take_keyboard_and_graphics();
         machine::exit_program(7);
     },
     7, "", true},
    {"int 21h 4Ch",
     [] {
         take_keyboard_and_graphics();
         machine::Registers r;
         // AH = 4Ch ends the program and AL = 03 is the exit code expected below.
         r.ax = 0x4C03;
         machine::interrupt(0x21, r);
         ADD_FAILURE() << "int 21h 4Ch returned";
     },
     3, "", true},
    {"run-time error",
     [] {
         take_keyboard_and_graphics();
         // Call site (1, 3) is reported as 1001:0003, the first number raised by 1000h. The error
         // number is padded to three digits in the text and is also the exit code.
         machine::runtime_error(2, machine::call_site(1, 3));
     },
     2, "Runtime error 002 at 1001:0003.\r\n", true},
    {"run-time error 150",
     [] {
         take_keyboard_and_graphics();
         machine::runtime_error(150, machine::call_site(0x0A, 0x1F));
     },
     150, "Runtime error 150 at 100A:001F.\r\n", true},
    {"heap exhausted",
     [] {
         take_keyboard_and_graphics();
         machine::heap_allocate(64000, machine::call_site(3, 2));
         machine::heap_allocate(56000, machine::call_site(3, 3));  // 120,000 in all: fits exactly
         // The heap is full by now, so a single byte is enough to fail. The report names this
         // third call, 1003:0004, not the ones that used up the space.
         machine::heap_allocate(1, machine::call_site(3, 4));
     },
     203, "Runtime error 203 at 1003:0004.\r\n", true},
    {"host closes",
     [] {
         take_keyboard_and_graphics();
         machine::request_close(machine::current_machine(), 130);
         // The close has to take effect by the end of this port access at the latest; the next
         // line is reached only if the program goes on.
         machine::in8(0x80);
         ADD_FAILURE() << "the machine did not close";
     },
     130, "", false},
};

class Endings : public ::testing::TestWithParam<Ending> {};

TEST_P(Endings, ReportExitCodeExitProcedureAndCleanMachine) {
    const Ending& e = GetParam();
    g_events.clear();
    harness::Run rig;
    // The lambdas below capture nothing, so they reach the case's program and the rig through
    // these statics, which are set again for each case.
    static void (*program)();
    static harness::Run* host;
    program = e.program;
    host = &rig;
    const int code = rig.start([] {
        machine::set_exit_procedure([] {
            // The exit procedure runs before the report, in the mode the program left.
            const bool text = machine::current_machine().vga.mode == machine::VideoMode::text;
            g_events.push_back("output before: [" + host->output + "] text mode: " + (text ? "yes" : "no"));
        });
        program();
    });
    EXPECT_EQ(code, e.exit_code) << e.name;
    EXPECT_EQ(rig.output, e.output) << e.name;
    // Comparing the whole list also proves that the procedure ran just once.
    if (e.exit_procedure_runs)
        EXPECT_EQ(g_events, std::vector<std::string>{"output before: [] text mode: no"}) << e.name;
    else
        EXPECT_TRUE(g_events.empty()) << e.name;
    expect_clean(rig.machine());
}

INSTANTIATE_TEST_SUITE_P(Ways, Endings, ::testing::ValuesIn(endings), [](const auto& info) {
    std::string n = info.param.name;
    // GoogleTest takes only letters, digits and underscores here: "int 21h 4Ch" becomes
    // int_21h_4Ch. Names must still differ after this replacement.
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

}  // namespace
