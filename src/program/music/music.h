// Music player interface: the three calls to the resident module player.
#pragma once

namespace vorx {

void player_init();
void player_start();
void player_stop();

}  // namespace vorx
