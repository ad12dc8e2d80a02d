// The user's state folder for one magazine: where the setup's vorx.cfg goes when the magazine
// itself is not to be written (a folder the user cannot write to, a zip read in place), and
// where it is read from next time. $XDG_STATE_HOME/vorx/NAME-HASH, $XDG_STATE_HOME defaulting to
// ~/.local/state; NAME is the magazine's own name, HASH tells apart magazines of one name by
// their absolute path.
#pragma once

#include <string>

namespace host {

// The folder (not made here: the machine's DOS makes it when it first writes), or "" when
// neither XDG_STATE_HOME nor HOME is set to an absolute path.
std::string state_folder(const std::string& magazine);

}  // namespace host
