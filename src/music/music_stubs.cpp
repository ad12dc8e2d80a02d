// Placeholders until this subsystem lands.
#include "music/music.h"

namespace vorx {

void player_init() {}
void player_start() {}
void player_stop() {}

}  // namespace vorx
