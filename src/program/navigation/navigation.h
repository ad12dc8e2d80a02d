// Magazine navigation: the article table and contents text, the contents loop, the viewer.
#pragma once

#include <cstdint>

#include "program/state.h"

namespace vorx {

// The two keywords of a record's file_name field: a blank line and a section heading.
extern const PascalString<38> keyword_empty;
extern const PascalString<38> keyword_dzial;

void load_article_table();
bool starts_with_keyword(const PascalString<38>& keyword, const PascalString<38>& field);
PascalString<38> trim_trailing_spaces(const PascalString<38>& text);
void build_contents();

void contents_loop();
void move_bar_left();
void move_bar_right();
void move_bar_up();
void move_bar_down();
void choose_article();

void open_article(uint16_t k);
void view_article(uint16_t k);

}  // namespace vorx
