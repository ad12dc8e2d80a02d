// Text as a terminal shows it safely: what a message prints of a name it did not make (an
// option, a script line, a path, a command, a file's own name, an archive's or a zip's entry
// name) can hold control characters that move the cursor, clear the screen or retitle the
// window. Each such byte is written as \xNN; the rest stands as it is (UTF-8 letters included).
// Every message of the hosts and the kit that names something the user gave shows it through
// shown_text, here the one escaping function; shown_lines and quoted_text are its shapes.
#pragma once

#include <string>
#include <string_view>

namespace vorx {

// Bytes shown as \xNN: C0 controls and DEL; C1 controls written in UTF-8 (U+0080-U+009F, which
// a UTF-8 terminal obeys as controls, CSI among them), each of their two bytes; and every byte
// that is not part of a well-formed UTF-8 sequence. A backslash stands as it is.
std::string shown_text(std::string_view text);

// The same for text of whole lines: each line shown_text, the line breaks kept.
std::string shown_lines(std::string_view text);

// shown_text in single quotes, for a name inside a sentence: "unknown key 'x\x1B'".
std::string quoted_text(std::string_view text);

}  // namespace vorx
