// Placeholders until the configuration file and the setup dialog land.
#include "shell/shell.h"

namespace vorx {

void read_config() {}
void setup_dialog() {}
void write_config() {}
uint8_t wait_bios_key() { return 0; }

}  // namespace vorx
