// The reader host every host derives from, on a real machine with a small program of its own:
// the console while a link is replayed, the end of the replay, and the fresh start after a link
// that leads nowhere.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/shared/reader_host.h"
#include "machine/machine.h"
#include "support/temp_dir.h"

namespace {

void write_char(uint8_t c) {
    machine::Registers out;
    out.ax = 0x0200;
    out.dx = c;
    machine::interrupt(0x21, out);
}

// Writes "ok" on the text screen's console, then echoes every key's character, waiting for each.
void greet_then_echo() {
    write_char('o');
    write_char('k');
    for (;;) {
        machine::Registers key;
        machine::interrupt(0x16, key);  // AH = 0: wait for a key
        write_char(key.al());
    }
}

// What the host's console showed (ConsoleOutput hands it to a plain function).
std::string shown;
void show(const char* text, size_t length) { shown.append(text, length); }

// Why run_program started afresh.
std::vector<std::string> fresh_starts;
void note_fresh_start(const std::string& why) { fresh_starts.push_back(why); }

// A host that shows nothing but its console, and closes the machine as a window closed once the
// program has waited for input at two boundaries.
class QuietHost : public host::ReaderHost {
public:
    QuietHost() : ReaderHost(host::ConsoleOutput(&show)) {}

    void frame(machine::Machine& machine) override {
        if (replaying(machine)) {
            ++replayed_frames;
            return;
        }
        waited = machine::waiting_for_input(machine) ? waited + 1 : 0;
        if (waited == 2) machine::request_close(machine, 130);
    }
    void begin_run() override {
        ReaderHost::begin_run();
        waited = 0;
    }

    // Each end of a replay: "reached", or "missed: " and why; and what the console had shown then.
    std::vector<std::string> replay_ends;
    std::string shown_at_replay_end;
    uint64_t replayed_frames = 0;

private:
    void link_replay_over() override {
        replay_ends.push_back(link_missed() ? "missed: " + link_miss_reason() : "reached");
        shown_at_replay_end = shown;
    }
    int waited = 0;
};

host::LinkEvent key_event(host::LinkEvent::Kind kind, uint8_t make, bool when_waiting, uint32_t frames) {
    host::LinkEvent e;
    e.kind = kind;
    e.key = machine::KeyCode{make, false};
    e.when_waiting = when_waiting;
    e.frames = frames;
    return e;
}

// A key pressed when the program waits and let go a frame later.
host::Link press(uint8_t make, std::optional<uint32_t> picture = std::nullopt) {
    host::Link link;
    link.events = {key_event(host::LinkEvent::Kind::key_down, make, true, 0),
                   key_event(host::LinkEvent::Kind::key_up, make, false, 1)};
    link.picture = picture;
    return link;
}

constexpr uint8_t key_n = 0x31, key_t = 0x14;

TEST(ReaderHost, HoldsTheConsoleBackWhileALinkIsReplayedAndStartsAfreshWhenItMisses) {
    struct Case {
        const char* name;
        std::optional<host::Link> link;
        std::string shown;                     // the console, at the end
        std::vector<std::string> replay_ends;  // as link_replay_over() was told
        std::vector<std::string> fresh_starts;
    };
    const std::string elsewhere = "missed: its input comes to rest on another screen";
    const std::string answered = "missed: it answers the setup question otherwise than with n";
    const Case cases[] = {
        {"no link", std::nullopt, "ok", {}, {}},
        // What the replay made the program write comes at once, when it arrives.
        {"a link that arrives", press(key_n), "okn", {"reached"}, {}},
        // Nothing of the missed run is shown: the fresh start writes its own console once.
        {"a link to another screen", press(key_n, 0x12345678u), "ok", {elsewhere}, {elsewhere.substr(8)}},
        {"a link that answers the setup question", press(key_t), "ok", {answered}, {answered.substr(8)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::TempDir dir;
        machine::MachineOptions options;
        options.directory = dir.path().string();
        options.sound = false;
        shown.clear();
        fresh_starts.clear();
        QuietHost host;
        if (c.link) host.open_at(*c.link);
        machine::MachinePtr machine;
        EXPECT_EQ(host::run_program(host, options, &greet_then_echo, machine, &note_fresh_start), 130);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(host.replay_ends, c.replay_ends);
        EXPECT_EQ(fresh_starts, c.fresh_starts);
        // Until the replay's end the console showed nothing; the fresh start forgets the replay.
        EXPECT_EQ(host.shown_at_replay_end, "");
        EXPECT_EQ(host.replayed_frames > 0, c.link.has_value());
        EXPECT_FALSE(host.link_missed());
        EXPECT_TRUE(machine);
    }
}

// A replay's whole cost is bounded: the frames it waits for the program count as those between
// its events do, and so does its wall time.
TEST(ReaderHost, AReplayMissesPastItsBounds) {
    host::Link many_waits;  // n pressed 100 times, each when the program waits: 100 frames asked for
    for (int i = 0; i < 100; ++i) {
        const host::Link one = press(key_n);
        many_waits.events.insert(many_waits.events.end(), one.events.begin(), one.events.end());
    }
    host::Link late = press(key_n);
    late.events[0].when_waiting = false;
    late.events[0].frames = 500;
    struct Case {
        const char* name;
        host::Link link;
        host::ReplayBounds bounds;
        std::string miss;  // "" when it arrives
    } cases[] = {
        {"within its bounds", many_waits, {}, ""},
        {"frames between events", late, {.frames = 400}, "its replay takes more than 400 frames"},
        {"frames waiting for the program", many_waits, {.frames = 150}, "its replay takes more than 150 frames"},
        {"the frames just enough", late, {.frames = 520}, ""},
        {"wall time", many_waits, {.seconds = 0}, "its replay takes longer than 0 seconds"},
        {"the wait for one event", late, {.idle_frames = 0}, "the program did not wait for input within 0 frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::TempDir dir;
        machine::MachineOptions options;
        options.directory = dir.path().string();
        options.sound = false;
        shown.clear();
        fresh_starts.clear();
        QuietHost host;
        host.open_at(c.link, c.bounds);
        machine::MachinePtr machine;
        EXPECT_EQ(host::run_program(host, options, &greet_then_echo, machine, &note_fresh_start), 130);
        EXPECT_EQ(host.replay_ends, std::vector<std::string>{c.miss.empty() ? "reached" : "missed: " + c.miss});
        EXPECT_EQ(fresh_starts, c.miss.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.miss});
        EXPECT_EQ(shown, c.miss.empty() ? "ok" + std::string(c.link.events.size() / 2, 'n') : "ok");
    }
}

// The web page's console: the text, in UTF-8, to a function of the host's as it comes.
TEST(ConsoleOutput, HandsAFunctionTheTextInUtf8) {
    shown.clear();
    host::ConsoleOutput console(&show);
    const std::string line = "1 - g\xA2wienkowy\r\n\x07";
    console.write(reinterpret_cast<const uint8_t*>(line.data()), line.size());
    EXPECT_EQ(shown, "1 - g\xC3\xB3wienkowy\r\n\x07");
    console.write(reinterpret_cast<const uint8_t*>("\xA5\xB3\xDB"), 3);
    EXPECT_EQ(shown, "1 - g\xC3\xB3wienkowy\r\n\x07\xC4\x85\xE2\x94\x82\xE2\x96\x88");  // ą │ █
}

}  // namespace
