// Links into a magazine: the input that led to a screen, which the host replays at full speed on
// a fresh machine to open the reader there, and a short hash of the picture it led to, to tell
// whether the replay arrived. The machine is deterministic: the same input at the same frames
// gives the same screens. The program is never told; it reads the replayed input as any other.
//
// The input is kept collapsed (host/shared/input_log.h makes it): each event comes either a
// number of frame boundaries after the one before, or as soon as the program waits for input
// (at two boundaries in a row after the event before), however long the reader left it waiting.
//
// A link is written as the query of the page's address, `?at=VALUE` (beside `magazine=URL` on
// the web page); VALUE is base64url (RFC 4648, no padding) of:
//
//   byte     1, the form's version
//   byte     flags: bit 0, a picture hash follows
//   4 bytes  the hash, little-endian (see screen_hash)
//   events, to the end:
//     byte   bits 0-2 the kind (0 key down, 1 key up, 2 pointer move, 3 button down, 4 button
//            up), bit 3 "when the program waits", bits 4-7 the frames after the event before
//            (0-14; 15: a varint of the frames follows)
//     then   key: the make code, bit 7 set for the E0 prefix; move: varints x (0-639) and scan
//            line (0-349); button: 0 left, 1 right
//
// A varint is 7 bits a byte, low bits first, bit 7 set on every byte but the last.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/host_interface.h"

namespace host {

struct LinkEvent {
    enum class Kind : uint8_t { key_down, key_up, mouse_move, button_down, button_up };
    Kind kind = Kind::key_down;
    machine::KeyCode key{};  // key_down, key_up
    int x = 0, y = 0;        // mouse_move: pixel and scan line of the 640x350 picture
    int button = 0;          // button_down, button_up: 0 left, 1 right
    bool when_waiting = false;
    uint32_t frames = 0;  // without when_waiting: boundaries after the event before (0: the same one)

    bool operator==(const LinkEvent& o) const {
        return kind == o.kind && key.make == o.key.make && key.extended == o.key.extended && x == o.x && y == o.y &&
               button == o.button && when_waiting == o.when_waiting && frames == o.frames;
    }
};

struct Link {
    std::vector<LinkEvent> events;
    std::optional<uint32_t> picture;  // screen_hash of the screen it was made on, when it was at rest

    bool operator==(const Link&) const = default;
};

// The most a link may ask a replay for: frames between events, summed (about four hours of
// the machine's time), and events.
constexpr uint64_t link_frame_limit = 1'000'000;
constexpr size_t link_event_limit = 100'000;
// The longest link a host makes, in characters of its query "?at=VALUE": with the page's
// address and the rest of a request it stays within the 8 KiB that web servers take in a
// request's line and headers. The way to a screen that needs more makes no link
// (link_fits): the hosts keep the last link that fitted, and say so where one is asked for.
constexpr size_t link_length_limit = 6000;

// The value of `at`.
std::string encode_link(const Link& link);
// "?at=VALUE".
std::string link_query(const Link& link);
// Whether the link's query is at most link_length_limit characters long.
bool link_fits(const Link& link);
// A link from a whole address, its query (with or without "?"), `at=VALUE` among other
// parameters, or VALUE alone; nothing, with the reason, when it is none (a damaged value, an
// unknown version, a key, place or button out of range, more than the limits above).
std::optional<Link> decode_link(std::string_view text, std::string& error);

// A short hash of the screen shown: the colour indices of the picture and its size (not the
// colours, so that another colour scheme of the same screen gives the same hash), or on the
// text screen its characters, attributes and cursor (not the cursor's blink).
uint32_t screen_hash(machine::Machine& machine);

}  // namespace host
