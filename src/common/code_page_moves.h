// Where each character of one code page stands in another: what moving a font's glyphs, or a
// text's bytes, from 852 to Mazovia or back needs.
//
//   const ByteMoves moves = byte_moves(CodePage::cp852, CodePage::mazovia);
//   moves[0xA5]   // 0x86: 'ą' is A5h in 852 and 86h in Mazovia
//   moves[0xC6]   // nothing: Mazovia has no 'Ă'
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/code_page.h"

namespace vorx {

using ByteMoves = std::array<std::optional<uint8_t>, 256>;

// For each byte of `from`, the byte of `to` that stands for the same character; nothing where
// `to` has no byte for it. The bytes below 128 (ASCII and the control codes) stay where they are.
ByteMoves byte_moves(CodePage from, CodePage to);

}  // namespace vorx
