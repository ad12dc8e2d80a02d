// The keyboard, its controller (ports 60h, 61h, 64h), the BIOS keyboard handler (int 9) and the
// BIOS keyboard service (int 16h).
#include <limits>

#include "machine/core/machine_core.h"

namespace machine {

// ---------------------------------------------------------------------------------------------
// The keyboard and the controller.

namespace {

size_t key_index(KeyCode key) { return size_t(key.make & 0x7F) + (key.extended ? 128 : 0); }

void queue_byte(KeyboardController& k, uint8_t value, uint64_t time) {
    if (k.queue_count == k.queue.size()) return;  // the keyboard's buffer overflows: lost
    k.queue[(k.queue_head + k.queue_count) % k.queue.size()] = {value, time};
    ++k.queue_count;
}

void queue_key(KeyboardController& k, KeyCode key, bool release, uint64_t time) {
    if (key.extended) queue_byte(k, 0xE0, time);
    queue_byte(k, uint8_t((key.make & 0x7F) | (release ? 0x80 : 0x00)), time);
}

uint64_t arrival_time(const KeyboardController& k) {
    const uint64_t sent = std::max(k.queue[k.queue_head].time, k.taken_time);
    return sent + keyboard_transfer_dots;
}

}  // namespace

void keyboard_press(Machine& m, KeyCode key) {
    KeyboardController& k = m.keyboard;
    const size_t index = key_index(key);
    if (k.held[index]) return;  // already down: the keyboard's own repeat takes care of it
    k.held[index] = true;
    queue_key(k, key, false, m.clock.now);
    // The key pressed last is the one that repeats.
    k.repeating = true;
    k.repeat_key = key;
    k.next_repeat = m.clock.now + typematic_delay_dots;
    refresh_call_limit(m);
}

void keyboard_release(Machine& m, KeyCode key) {
    KeyboardController& k = m.keyboard;
    const size_t index = key_index(key);
    if (!k.held[index]) return;
    k.held[index] = false;
    queue_key(k, key, true, m.clock.now);
    if (k.repeating && key_index(k.repeat_key) == index) k.repeating = false;
    refresh_call_limit(m);
}

void keyboard_update(Machine& m) {
    KeyboardController& k = m.keyboard;
    while (k.repeating && k.next_repeat <= m.clock.now) {
        queue_key(k, k.repeat_key, false, k.next_repeat);
        k.next_repeat += typematic_period_dots;
    }
    if (!k.output_full && k.queue_count > 0 && arrival_time(k) <= m.clock.now) {
        k.output = k.queue[k.queue_head].value;
        k.queue_head = (k.queue_head + 1) % k.queue.size();
        --k.queue_count;
        k.output_full = true;
        m.pic.request |= 0x02;
    }
    refresh_call_limit(m);
}

uint64_t next_keyboard_event(const Machine& m) {
    const KeyboardController& k = m.keyboard;
    uint64_t next = std::numeric_limits<uint64_t>::max();
    if (k.repeating && k.next_repeat > m.clock.now) next = k.next_repeat;
    if (!k.output_full && k.queue_count > 0) {
        const uint64_t arrival = arrival_time(k);
        if (arrival > m.clock.now) next = std::min(next, arrival);
    }
    return next;
}

uint8_t keyboard_read_data(Machine& m) {
    KeyboardController& k = m.keyboard;
    if (k.output_full) {
        k.output_full = false;
        k.taken_time = m.clock.now;
    }
    return k.output;  // an empty buffer reads as the byte it held last
}

bool keyboard_pending(const Machine& m) {
    return m.keyboard.queue_count > 0 || m.keyboard.output_full || (m.pic.request & 0x02);
}

// ---------------------------------------------------------------------------------------------
// The BIOS keyboard handler: translation by the US layout into the BIOS keyboard buffer.

namespace {

constexpr uint16_t flags_offset = 0x17;  // 0040:0017 shift flags
constexpr uint16_t head_offset = 0x1A;
constexpr uint16_t tail_offset = 0x1C;
constexpr uint16_t buffer_start = 0x1E;
constexpr uint16_t buffer_end = 0x3E;

enum Flag : uint8_t {
    right_shift = 0x01,
    left_shift = 0x02,
    ctrl = 0x04,
    alt = 0x08,
    scroll_lock = 0x10,
    num_lock = 0x20,
    caps_lock = 0x40,
};

// Characters of the main keys by make code, without and with shift (0: no character).
constexpr char plain_chars[0x3A] = {0,    0x1B, '1', '2', '3', '4', '5', '6', '7', '8', '9',  '0', '-', '=',  0x08,
                                    0x09, 'q',  'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p',  '[', ']', 0x0D, 0,
                                    'a',  's',  'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', '`', 0,   '\\', 'z',
                                    'x',  'c',  'v', 'b', 'n', 'm', ',', '.', '/', 0,   '*',  0,   ' '};
constexpr char shifted_chars[0x3A] = {0,   0x1B, '!', '@', '#', '$', '%', '^', '&', '*', '(', ')', '_', '+',  0x08,
                                      0,   'Q',  'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', '{', '}', 0x0D, 0,
                                      'A', 'S',  'D', 'F', 'G', 'H', 'J', 'K', 'L', ':', '"', '~', 0,   '|',  'Z',
                                      'X', 'C',  'V', 'B', 'N', 'M', '<', '>', '?', 0,   '*', 0,   ' '};
// The keypad 47h..53h with Num Lock (or shift).
constexpr char keypad_digits[13] = {'7', '8', '9', '-', '4', '5', '6', '+', '1', '2', '3', '0', '.'};

bool is_letter(uint8_t make) {
    const char c = make < sizeof plain_chars ? plain_chars[make] : 0;
    return c >= 'a' && c <= 'z';
}

void put_key(Machine& m, uint8_t scan, uint8_t ch) {
    const uint16_t head = read_word(m, bios_data_segment, head_offset);
    const uint16_t tail = read_word(m, bios_data_segment, tail_offset);
    uint16_t next = uint16_t(tail + 2);
    if (next >= buffer_end) next = buffer_start;
    if (next == head) return;  // buffer full: the key is dropped
    write_word(m, bios_data_segment, tail, uint16_t((scan << 8) | ch));
    write_word(m, bios_data_segment, tail_offset, next);
}

void translate(Machine& m, uint8_t code) {
    BiosKeyboard& b = m.bios_keyboard;
    if (b.pause_bytes > 0) {
        --b.pause_bytes;
        return;
    }
    if (code == 0xE0) {
        b.extended_prefix = true;
        return;
    }
    if (code == 0xE1) {  // Pause: E1 1D 45 E1 9D C5
        b.pause_bytes = 5;
        return;
    }
    const bool extended = b.extended_prefix;
    b.extended_prefix = false;
    const bool release = code & 0x80;
    const uint8_t make = code & 0x7F;
    uint8_t& flags = *far_bytes(m, bios_data_segment, flags_offset);

    auto shift_key = [&](uint8_t bit) {
        if (release)
            flags &= uint8_t(~bit);
        else
            flags |= bit;
    };
    switch (make) {
    case 0x2A:
        if (!extended) shift_key(left_shift);  // E0 2A is a "fake shift" of extended keys
        return;
    case 0x36:
        if (!extended) shift_key(right_shift);
        return;
    case 0x1D:
        shift_key(ctrl);
        return;
    case 0x38:
        shift_key(alt);
        return;
    default:
        break;
    }
    if (release) return;
    switch (make) {
    case 0x3A:
        flags ^= caps_lock;
        return;
    case 0x45:
        flags ^= num_lock;
        return;
    case 0x46:
        flags ^= scroll_lock;
        return;
    default:
        break;
    }

    const bool shifted = flags & (left_shift | right_shift);
    if (extended) {
        if (make == 0x1C)
            put_key(m, 0x1C, 0x0D);  // keypad Enter
        else if (make == 0x35)
            put_key(m, 0x35, '/');  // keypad /
        else if (make >= 0x47 && make <= 0x53)
            put_key(m, make, 0);  // the separate cursor keys
        return;
    }
    if (make >= 0x47 && make <= 0x53) {
        const char digit = keypad_digits[make - 0x47];
        const bool digits = bool(flags & num_lock) != shifted;
        if (digits || digit == '-' || digit == '+')
            put_key(m, make, uint8_t(digit));
        else
            put_key(m, make, 0);
        return;
    }
    if (make >= sizeof plain_chars || make == 0) {
        if ((make >= 0x3B && make <= 0x44) || make == 0x57 || make == 0x58) put_key(m, make, 0);  // F keys
        return;
    }
    char ch = shifted ? shifted_chars[make] : plain_chars[make];
    if (is_letter(make) && (flags & caps_lock)) ch = shifted ? plain_chars[make] : shifted_chars[make];
    if (flags & alt) {
        put_key(m, make, 0);
        return;
    }
    if (flags & ctrl) {
        if (is_letter(make)) put_key(m, make, uint8_t(plain_chars[make] - 'a' + 1));
        return;
    }
    if (make == 0x0F && shifted) {  // shift-Tab
        put_key(m, make, 0);
        return;
    }
    if (ch != 0) put_key(m, make, uint8_t(ch));
}

}  // namespace

void bios_keyboard_init(Machine& m) {
    write_word(m, bios_data_segment, head_offset, buffer_start);
    write_word(m, bios_data_segment, tail_offset, buffer_start);
    write_word(m, bios_data_segment, 0x80, buffer_start);
    write_word(m, bios_data_segment, 0x82, buffer_end);
}

// The handler reads the byte, translates it, acknowledges the keyboard (the port 61h pulse,
// which changes nothing here) and sends the end of interrupt.
void bios_keyboard_interrupt(Machine& m) {
    advance(m, cost_bios_keyboard);
    translate(m, keyboard_read_data(m));
    m.pic.in_service &= uint8_t(~0x02);
}

// int 16h. AH = 00h (10h) waits for a key and takes it: AH = scan code, AL = character.
// AH = 01h (11h) looks: ZF clear and AX = the key when there is one, ZF set when not.
// AH = 02h (12h): AL = the shift flags.
void bios_key_service(Machine& m, Registers& r) {
    advance(m, cost_bios_call);
    auto head = [&] { return read_word(m, bios_data_segment, head_offset); };
    auto tail = [&] { return read_word(m, bios_data_segment, tail_offset); };
    switch (r.ah()) {
    case 0x00:
    case 0x10: {
        // The BIOS waits with interrupts enabled, frame by frame as far as time goes.
        m.bios_keyboard.waiting = true;
        const bool saved_if = m.cpu.interrupts_enabled;
        while (head() == tail()) {
            m.cpu.interrupts_enabled = true;
            keyboard_update(m);
            deliver_pending_irq(m);
            m.cpu.interrupts_enabled = saved_if;
            if (head() != tail()) break;
            uint64_t next = std::min(m.clock.next_frame, next_keyboard_event(m));
            advance_to(m, next);
        }
        m.cpu.interrupts_enabled = saved_if;
        m.bios_keyboard.waiting = false;
        const uint16_t at = head();
        r.ax = read_word(m, bios_data_segment, at);
        uint16_t next = uint16_t(at + 2);
        if (next >= buffer_end) next = buffer_start;
        write_word(m, bios_data_segment, head_offset, next);
        m.activity.busy = true;
        break;
    }
    case 0x01:
    case 0x11:
        if (head() == tail()) {
            r.zero = true;
        } else {
            r.zero = false;
            r.ax = read_word(m, bios_data_segment, head());
        }
        break;
    case 0x02:
    case 0x12:
        r.set_al(*far_bytes(m, bios_data_segment, flags_offset));
        break;
    default:
        break;
    }
}

}  // namespace machine
