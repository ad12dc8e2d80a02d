// Placeholders until this subsystem lands.
#include "navigation/navigation.h"

namespace vorx {

// Nothing here has any effect: the two functions that return a value ignore their arguments,
// giving false for every keyword test and a default-constructed string for every trim.
void load_article_table() {}
bool starts_with_keyword(const PascalString<38>&,  const PascalString<38>&) { return false; }
PascalString<38> trim_trailing_spaces(const PascalString<38>&) { return {}; }
void build_contents() {}
void contents_loop() {}
void move_bar_left() {}
void move_bar_right() {}
void move_bar_up() {}
void move_bar_down() {}
void choose_article() {}
void open_article(uint16_t) {}
void view_article(uint16_t) {}

}  // namespace vorx
