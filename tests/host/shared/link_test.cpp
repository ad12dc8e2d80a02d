// Links: the written form, the input log's collapsing, and the replay, on small programs of
// their own (the sample magazine's screens are in tests/host/app/link_reader_test.cpp).
#include <gtest/gtest.h>

#include "host/shared/input_log.h"
#include "host/shared/link.h"
#include "host/shared/link_replay.h"
#include "machine/machine.h"
#include "support/harness.h"

namespace {

using host::Link;
using host::LinkEvent;
using Kind = host::LinkEvent::Kind;

LinkEvent key(Kind kind, uint8_t make, bool extended, bool when_waiting, uint32_t frames) {
    LinkEvent e;
    e.kind = kind;
    e.key = {make, extended};
    e.when_waiting = when_waiting;
    e.frames = frames;
    return e;
}
LinkEvent move(int x, int y, uint32_t frames) {
    LinkEvent e;
    e.kind = Kind::mouse_move;
    e.x = x;
    e.y = y;
    e.frames = frames;
    return e;
}
LinkEvent button(int b, bool down, uint32_t frames) {
    LinkEvent e;
    e.kind = down ? Kind::button_down : Kind::button_up;
    e.button = b;
    e.frames = frames;
    return e;
}

std::optional<Link> decode(std::string_view text) {
    std::string error;
    return host::decode_link(text, error);
}

TEST(LinkForm, WrittenAndReadBackTheSame) {
    Link sample;
    sample.picture = 0xDEADBEEF;
    sample.events = {key(Kind::key_down, 0x31, false, true, 0),
                     key(Kind::key_up, 0x31, false, false, 1),
                     key(Kind::key_down, 0x4D, true, true, 0),
                     key(Kind::key_up, 0x4D, true, false, 14),
                     move(639, 349, 15),
                     move(0, 0, 0),
                     button(1, true, 1'000'000 - 30),
                     button(1, false, 0)};
    Link empty;
    for (const Link& link : {sample, empty}) {
        const std::string value = host::encode_link(link);
        EXPECT_EQ(value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
        EXPECT_EQ(decode(value), link);
        EXPECT_EQ(host::link_query(link), "?at=" + value);
    }
    // The start of the magazine: the version and no flags.
    EXPECT_EQ(host::encode_link(empty), "AQA");
    // A press when the program waits and its release a frame later: two bytes each.
    Link press;
    press.events = {key(Kind::key_down, 0x1C, false, true, 0), key(Kind::key_up, 0x1C, false, false, 1)};
    EXPECT_EQ(host::encode_link(press).size(), 8u);  // 6 bytes
}

TEST(LinkForm, FoundInAnAddressAQueryOrAlone) {
    Link link;
    link.events = {key(Kind::key_down, 0x1C, false, true, 0)};
    const std::string value = host::encode_link(link);
    for (const std::string& text : {value, "?at=" + value, "at=" + value, "magazine=mags/one/&at=" + value,
                                    "https://example.org/vorx/index.html?magazine=sample/&at=" + value + "#top",
                                    "index.html?at=" + value + "&debug"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(decode(text), link);
    }
}

TEST(LinkForm, DamagedLinksAreRefusedSayingWhy) {
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"?magazine=sample/", "no link in it"},
        {"A", "the link is damaged"},
        {"AQ*A", "the link is damaged"},
        {"AgA", "the link is of a form this reader does not know"},                 // version 2
        {"AQI", "the link is of a form this reader does not know"},                 // an unknown flag
        {"AQE", "the link is damaged (its picture hash is cut short)"},             // flag 1, no hash
        {"AQAH", "the link is damaged (an unknown kind of event)"},                 // kind 7
        {"AQAA", "the link is damaged (an event is cut short)"},                    // a key without its code
        {"AQAC_wUA", "the link is damaged (a pointer place outside the picture)"},  // x 767
        {"AQADAg", "the link is damaged (an unknown button)"},
        {"AQAYAQ", "the link is damaged (an event both waits and counts frames)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(host::decode_link(c.text, error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    // More frames than a replay may run.
    Link long_wait;
    long_wait.events = {key(Kind::key_down, 0x1C, false, false, 600'000),
                        key(Kind::key_up, 0x1C, false, false, 600'000)};
    std::string error;
    EXPECT_FALSE(host::decode_link(host::encode_link(long_wait), error));
    EXPECT_EQ(error, "the link is damaged (more frames than a link may ask for)");
}

// A program that waits for keys through its own handler and polls the mouse, as the reader does;
// each key's make code turns the screen's first byte to that code (mode 13h: a picture per key).
uint8_t shared_code = 0;
void take_code() {
    machine::write_shared(shared_code, machine::in8(0x60));
    machine::out8(0x20, 0x20);
}
void keys_paint() {
    uint8_t last = 0;
    shared_code = 0;
    machine::Registers mode;
    mode.ax = 0x0013;
    machine::interrupt(0x10, mode);
    machine::FarPtr h = machine::far_procedure(&take_code);
    machine::disable_interrupts();
    machine::poke16(0, 0x24, h.offset);
    machine::poke16(0, 0x26, h.segment);
    machine::enable_interrupts();
    for (;;) {
        machine::Registers mouse;
        mouse.ax = 0x0003;
        machine::interrupt(0x33, mouse);
        const uint8_t code = machine::read_shared(shared_code);
        if (code != last && code < 0x80) {
            last = code;
            // A change that takes a while: one retrace wait a byte, three bytes.
            for (int i = 0; i < 3; ++i) {
                while (!(machine::in8(0x3DA) & 0x08)) {}
                while (machine::in8(0x3DA) & 0x08) {}
                machine::video_write(uint16_t(i), code);
            }
            machine::video_write(uint16_t(mouse.cx / 2), 0x0F);
        }
    }
}

struct Session {
    harness::Run run;
    host::InputLog log;
    std::function<void(machine::Machine&, uint64_t)> input;  // the host's input at each boundary
    std::optional<host::LinkReplay> replay;
    std::optional<Link> made;  // the link made at the end
    machine::Picture made_on;  // and the picture then
    uint64_t make_at = 0;      // the boundary to make it at

    int start() {
        run.options.sound = false;
        run.on_frame = [this](machine::Machine& m, uint64_t frame) {
            log.frame(m);
            if (replay && replay->running()) {
                replay->frame(m, log);
                return;
            }
            if (frame == make_at) {
                made = log.link(m);
                made_on = machine::picture(m);
                machine::request_close(m, 130);
                return;
            }
            if (input) input(m, frame);
        };
        return run.start(&keys_paint);
    }
};

LinkEvent waiting(LinkEvent e) {
    e.when_waiting = true;
    e.frames = 0;
    return e;
}

TEST(InputLog, KeepsWhatALinkNeedsAndNoMore) {
    Session s;
    s.make_at = 200;
    s.input = [&](machine::Machine& m, uint64_t f) {
        if (f == 20) s.log.key_down(m, {0x1E, false});
        if (f == 21) s.log.key_up(m, {0x1E, false});
        for (uint64_t g = 40; g < 60; ++g)
            if (f == g) s.log.mouse_move(m, int(g), 100);
        if (f == 80) {
            s.log.key_down(m, {0x30, false});
            s.log.key_up(m, {0x30, false});
        }
        if (f == 120) s.log.mouse_move(m, 300, 200);
        if (f == 150) s.log.button(m, 0, true);
        if (f == 152) s.log.mouse_move(m, 10, 10);
        if (f == 153) s.log.mouse_move(m, 20, 20);
        if (f == 155) s.log.button(m, 0, false);
    };
    s.start();
    ASSERT_TRUE(s.made);
    const std::vector<LinkEvent> expected = {
        waiting(key(Kind::key_down, 0x1E, false, true, 0)),  // the program waits: as soon as it waits again
        key(Kind::key_up, 0x1E, false, false, 1),            // the key held: the frames counted
        waiting(move(59, 100, 0)),                           // of twenty moves the last before a key
        waiting(key(Kind::key_down, 0x30, false, true, 0)),
        key(Kind::key_up, 0x30, false, false, 0),  // at the same boundary
        waiting(move(300, 200, 0)),                // the last before the button
        waiting(button(0, true, 0)),
        move(10, 10, 2),  // while the button is held, every move, each at its frame
        move(20, 20, 1),
        button(0, false, 2),
    };
    EXPECT_EQ(s.made->events, expected);
    EXPECT_TRUE(s.made->picture);  // made at rest
}

TEST(InputLog, ALinkMadeWithAKeyDownReleasesItAndChecksNoPicture) {
    Session s;
    s.make_at = 50;
    s.input = [&](machine::Machine& m, uint64_t f) {
        if (f == 20) s.log.key_down(m, {0x4D, true});
    };
    s.start();
    ASSERT_TRUE(s.made);
    ASSERT_EQ(s.made->events.size(), 2u);
    EXPECT_EQ(s.made->events[1].kind, Kind::key_up);
    EXPECT_EQ(s.made->events[1].frames, 1u);
    EXPECT_FALSE(s.made->picture);
}

// A session's input at the boundaries given, replayed on a fresh machine: the same picture.
TEST(LinkReplay, ReopensTheSamePictureWhateverTheWaits) {
    Session first;
    first.make_at = 900;
    first.input = [&](machine::Machine& m, uint64_t f) {
        if (f == 100) first.log.key_down(m, {0x1E, false});
        if (f == 103) first.log.key_up(m, {0x1E, false});
        if (f == 400) first.log.mouse_move(m, 500, 10);
        if (f == 700) first.log.key_down(m, {0x30, false});
        if (f == 701) first.log.key_up(m, {0x30, false});
    };
    first.start();
    ASSERT_TRUE(first.made);
    ASSERT_TRUE(first.made->picture);
    const machine::Picture& shown = first.made_on;
    EXPECT_EQ(shown.pixels[0], 0x30);

    Session again;
    again.replay.emplace(*first.made);
    again.make_at = UINT64_MAX;
    again.run.on_frame = nullptr;
    again.run.options.sound = false;
    bool reached = false;
    machine::Picture replayed;
    std::optional<Link> link_again;
    uint64_t frames_taken = 0;
    again.run.on_frame = [&](machine::Machine& m, uint64_t frame) {
        again.log.frame(m);
        if (again.replay->running()) again.replay->frame(m, again.log);
        if (!again.replay->running() && !reached) {
            reached = again.replay->reached();
            replayed = machine::picture(m);
            link_again = again.log.link(m);
            frames_taken = frame;
            machine::request_close(m, 130);
        }
    };
    again.run.start(&keys_paint);
    EXPECT_TRUE(reached) << again.replay->why();
    EXPECT_EQ(replayed.pixels, shown.pixels);
    EXPECT_LT(frames_taken, 100u);  // the reader's waits are not waited through again
    // A link made after the replay leads to the same place.
    ASSERT_TRUE(link_again);
    EXPECT_EQ(link_again->picture, first.made->picture);
}

TEST(LinkReplay, MissesOnAnotherPictureAndOnADialogAnswerOtherThanN) {
    Link wrong;
    wrong.events = {key(Kind::key_down, 0x1E, false, true, 0), key(Kind::key_up, 0x1E, false, false, 1)};
    wrong.picture = 12345;
    harness::Run run;
    run.options.sound = false;
    host::InputLog log;
    host::LinkReplay replay(wrong);
    run.on_frame = [&](machine::Machine& m, uint64_t) {
        log.frame(m);
        replay.frame(m, log);
        if (!replay.running()) machine::request_close(m, 130);
    };
    run.start(&keys_paint);
    EXPECT_TRUE(replay.missed());
    EXPECT_EQ(replay.why(), "its input comes to rest on another screen");

    // On the text screen (the program's setup dialog) a link may give only n.
    harness::Run dialog;
    host::InputLog dialog_log;
    Link answer_t;
    answer_t.events = {key(Kind::key_down, 0x14, false, true, 0)};
    host::LinkReplay t(answer_t);
    dialog.on_frame = [&](machine::Machine& m, uint64_t) {
        dialog_log.frame(m);
        t.frame(m, dialog_log);
        if (!t.running()) machine::request_close(m, 130);
    };
    dialog.start([] {
        for (;;) {
            machine::Registers key;
            machine::interrupt(0x16, key);
        }
    });
    EXPECT_TRUE(t.missed());
    EXPECT_EQ(t.why(), "it answers the setup question otherwise than with n");
}

}  // namespace
