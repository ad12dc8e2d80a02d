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

void view_article(uint16_t k);

}  // namespace vorx
