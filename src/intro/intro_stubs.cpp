// Placeholders until this subsystem lands.
#include "intro/intro.h"

namespace vorx {

void load_packed_picture(const char*,  uint16_t) {}
void decode_packed(const uint8_t*,  uint16_t,  uint16_t) {}
void write_dac_256(const uint8_t*) {}
void fade_in_256() {}
void fade_out_256() {}
void show_first_title() {}
void show_second_title() {}
void end_titles() {}

}  // namespace vorx
