/*
 * Turns a link's events into text for an address and back, and hashes the screen a link leads to.
 * The bytes are a version, flags, four hash bytes when flagged, then events up to the end, without
 * a count; base64url makes them text. decode_link() checks as it reads, and the first bad field
 * gives up the whole link with a message in `error`. Encoder and decoder must change together, and
 * a change to screen_hash() makes the hashes in existing links stop matching.
 */
#include "host/shared/link.h"

#include <array>

namespace host {

namespace {

constexpr uint8_t link_version = 1;
constexpr uint8_t has_picture = 1;
constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string base64url(const std::vector<uint8_t>& bytes) {
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int k = 18; k >= 0; k -= 6) out += alphabet[(v >> k) & 63];
    }
    // One byte left over gives 2 characters and two give 3, without = padding: a last byte FFh
    // becomes "_w".
    if (i + 1 == bytes.size()) {
        const uint32_t v = uint32_t(bytes[i]) << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8;
        for (int k = 18; k >= 6; k -= 6) out += alphabet[(v >> k) & 63];
    }
    return out;
}

std::optional<std::vector<uint8_t>> from_base64url(std::string_view text) {
    std::array<int, 256> value;
    value.fill(-1);
    for (int i = 0; i < 64; ++i) value[uint8_t(alphabet[i])] = i;
    // One character beyond a multiple of 4 holds 6 bits, too few for a byte, so no encoding has
    // that length.
    if (text.size() % 4 == 1) return std::nullopt;
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const int v = value[uint8_t(c)];
        if (v < 0) return std::nullopt;
        // At most 6 bits are left from the characters before, so the mask drops only bits already
        // put out.
        acc = (acc << 6 | uint32_t(v)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
        }
    }
    return out;
}

void put_varint(std::vector<uint8_t>& out, uint64_t v) {
    while (v >= 0x80) {
        // Seven bits a byte, lowest first, the top bit set while more follow: 300 becomes ACh 02h.
        out.push_back(uint8_t(v | 0x80));
        v >>= 7;
    }
    out.push_back(uint8_t(v));
}

class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool done() const { return at_ == bytes_.size(); }
    std::optional<uint8_t> byte() {
        if (at_ >= bytes_.size()) return std::nullopt;
        return bytes_[at_++];
    }
    std::optional<uint64_t> varint() {
        uint64_t v = 0;
        // Five bytes at most, so the shift stays below 64 whatever the input.
        for (int shift = 0; shift < 35; shift += 7) {
            auto b = byte();
            if (!b) return std::nullopt;
            v |= uint64_t(*b & 0x7F) << shift;
            if (!(*b & 0x80)) return v;
        }
        return std::nullopt;  // longer than any count a link holds
    }

private:
    // Held by reference: the bytes must outlive the Reader.
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

// The value of `at` in an address, a query, or the value itself.
std::string_view at_value(std::string_view text) {
    // The fragment is cut first, so "page?x=1&at=AQA#top" gives "AQA". Text with neither ? nor =
    // is taken as the value itself.
    if (size_t hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
    const size_t question = text.find('?');
    if (question == std::string_view::npos && text.find('=') == std::string_view::npos) return text;
    std::string_view query = question == std::string_view::npos ? text : text.substr(question + 1);
    while (!query.empty()) {
        const size_t amp = query.find('&');
        std::string_view part = query.substr(0, amp);
        if (part.substr(0, 3) == "at=") return part.substr(3);
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return {};
}

uint32_t fnv1a(uint32_t h, const uint8_t* p, size_t n) {
    // The state comes in as h, so calls can be chained: hashing parts in turn equals hashing their
    // bytes joined.
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

}  // namespace

std::string encode_link(const Link& link) {
    std::vector<uint8_t> out{link_version, uint8_t(link.picture ? has_picture : 0)};
    // Lowest byte first by shifts, so that the text is the same whatever the processor's byte
    // order.
    if (link.picture)
        for (int k = 0; k < 4; ++k) out.push_back(uint8_t(*link.picture >> (8 * k)));
    for (const LinkEvent& e : link.events) {
        const uint32_t frames = e.when_waiting ? 0 : e.frames;
        // Kind in bits 0 to 2, the waiting flag in bit 3, frames above. Kind 2 after 5 frames is
        // 52h; 15 in the high half says that a varint follows, so 15 frames give F2h 0Fh.
        out.push_back(uint8_t(uint8_t(e.kind) | (e.when_waiting ? 8 : 0) | (frames < 15 ? frames : 15) << 4));
        if (frames >= 15) put_varint(out, frames);
        switch (e.kind) {
        case LinkEvent::Kind::key_down:
        case LinkEvent::Kind::key_up:
            // The make code needs only 7 bits, which leaves the top one for the E0 prefix:
            // extended 48h becomes C8h.
            out.push_back(uint8_t((e.key.make & 0x7F) | (e.key.extended ? 0x80 : 0)));
            break;
        case LinkEvent::Kind::mouse_move:
            put_varint(out, uint64_t(e.x));
            put_varint(out, uint64_t(e.y));
            break;
        case LinkEvent::Kind::button_down:
        case LinkEvent::Kind::button_up:
            out.push_back(uint8_t(e.button));
            break;
        }
    }
    return base64url(out);
}

std::string link_query(const Link& link) { return "?at=" + encode_link(link); }

// The limit covers the "?at=" too, not the encoded text alone.
bool link_fits(const Link& link) { return link_query(link).size() <= link_length_limit; }

std::optional<Link> decode_link(std::string_view text, std::string& error) {
    const std::string_view value = at_value(text);
    if (value.empty()) {
        error = "no link in it (a link is an address or a query with at=...)";
        return std::nullopt;
    }
    auto bytes = from_base64url(value);
    if (!bytes || bytes->size() < 2) {
        error = "the link is damaged";
        return std::nullopt;
    }
    Reader in(*bytes);
    Link link;
    // Both bytes are there, since anything shorter than 2 was turned away above.
    const uint8_t version = *in.byte();
    const uint8_t flags = *in.byte();
    // An unknown flag is refused as well: it could announce bytes that would be misread as events.
    if (version != link_version || (flags & ~has_picture)) {
        error = "the link is of a form this reader does not know";
        return std::nullopt;
    }
    auto damaged = [&](const char* what) {
        error = std::string("the link is damaged (") + what + ")";
        return std::nullopt;
    };
    if (flags & has_picture) {
        uint32_t h = 0;
        for (int k = 0; k < 4; ++k) {
            auto b = in.byte();
            if (!b) return damaged("its picture hash is cut short");
            h |= uint32_t(*b) << (8 * k);
        }
        link.picture = h;
    }
    uint64_t frames_total = 0;
    while (!in.done()) {
        if (link.events.size() >= link_event_limit) return damaged("too many events");
        const uint8_t head = *in.byte();
        LinkEvent e;
        if ((head & 7) > 4) return damaged("an unknown kind of event");
        e.kind = LinkEvent::Kind(head & 7);
        e.when_waiting = (head & 8) != 0;
        uint64_t frames = head >> 4;
        if (frames == 15) {
            auto v = in.varint();
            if (!v) return damaged("an event is cut short");
            frames = *v;
        }
        // encode_link() writes 0 frames for a waiting event, so a count here means damage.
        if (e.when_waiting && frames != 0) return damaged("an event both waits and counts frames");
        frames_total += frames;
        // The limit holds for the sum, so many short counts are caught like one long one. It is
        // tested before the count is narrowed to 32 bits, as a varint can hold 35.
        if (frames_total > link_frame_limit) return damaged("more frames than a link may ask for");
        e.frames = uint32_t(frames);
        switch (e.kind) {
        case LinkEvent::Kind::key_down:
        case LinkEvent::Kind::key_up: {
            auto b = in.byte();
            if (!b) return damaged("an event is cut short");
            e.key = machine::KeyCode{uint8_t(*b & 0x7F), (*b & 0x80) != 0};
            break;
        }
        case LinkEvent::Kind::mouse_move: {
            auto x = in.varint();
            auto y = x ? in.varint() : std::nullopt;
            if (!y) return damaged("an event is cut short");
            if (*x > 639 || *y > 349) return damaged("a pointer place outside the picture");
            e.x = int(*x);
            e.y = int(*y);
            break;
        }
        case LinkEvent::Kind::button_down:
        case LinkEvent::Kind::button_up: {
            auto b = in.byte();
            if (!b) return damaged("an event is cut short");
            if (*b > 1) return damaged("an unknown button");
            e.button = *b;
            break;
        }
        }
        link.events.push_back(e);
    }
    return link;
}

uint32_t screen_hash(machine::Machine& machine) {
    uint32_t h = 2166136261u;
    const uint8_t mode = machine::video_mode(machine);
    h = fnv1a(h, &mode, 1);
    // In text mode the character cells stand for the picture, and the cursor's place counts too:
    // moving it alone changes the bytes hashed.
    if (mode == 0x03) {
        const machine::TextScreen text = machine::text_screen(machine);
        h = fnv1a(h, text.cells.data(), text.cells.size());
        const uint8_t cursor[2] = {uint8_t(text.cursor_row), uint8_t(text.cursor_column)};
        return fnv1a(h, cursor, 2);
    }
    const machine::Picture& picture = machine::picture(machine);
    // The size goes in before the pixels, so that equal pixel bytes in another shape are not taken
    // for the same screen. A width of 640 goes in as 80h 02h.
    const uint8_t size[4] = {uint8_t(picture.width), uint8_t(picture.width >> 8), uint8_t(picture.height),
                             uint8_t(picture.height >> 8)};
    h = fnv1a(h, size, 4);
    return fnv1a(h, picture.pixels.data(), picture.pixels.size());
}

}  // namespace host
