// Intro screens: packed 320x200 256-colour pictures and their fades.
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace vorx {

void load_packed_picture(const char* name, uint16_t destination);
void decode_packed(const uint8_t* packed, uint16_t count, uint16_t destination);
void fade_out_256();
void show_first_title();
void show_second_title();
void end_titles();

}  // namespace vorx
