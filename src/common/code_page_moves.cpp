/*
 * Goes through Unicode: each byte is decoded in one page, then looked up in the other.
 */
#include "common/code_page_moves.h"

namespace vorx {

ByteMoves byte_moves(CodePage from, CodePage to) {
    ByteMoves moves{};
    for (int b = 0; b < 256; ++b) moves[size_t(b)] = from_unicode(to, to_unicode(from, uint8_t(b)));
    return moves;
}

}  // namespace vorx
