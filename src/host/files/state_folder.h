// The user's state folder for one magazine: where the setup's vorx.cfg goes when the magazine
// itself is not to be written (a zip read in place, a folder the user cannot write to, the
// installation's own sample), and where it is read from next time. $XDG_STATE_HOME/vorx/NAME-HASH,
// $XDG_STATE_HOME defaulting to ~/.local/state; NAME is the magazine's own name, HASH tells apart
// magazines of one name by their absolute path.
//
// The folder is the user's alone: made 0700 (each missing folder above it too, as the XDG base
// directory rules ask), and used only while it is a folder of the user's own. A link standing
// under its name, or a folder that belongs to someone else, is refused before anything runs, so
// nothing is ever written through it.
#pragma once

#include <string>

namespace host {

// The folder's path, or "" when neither XDG_STATE_HOME nor HOME is set to an absolute path.
std::string state_folder(const std::string& magazine);

// A state folder in use for one run.
struct StateFolder {
    std::string path;
    bool made = false;        // this run made it
    bool held_files = false;  // it held a file when the run began
    // Why it could not be made (one line, naming it), or "": the run goes on, and a setup it
    // saves fails as DOS sees a write fail.
    std::string not_made;
};

// Makes `path` (state_folder's answer) when it is missing and checks it. "" when `folder` may be
// used (made, or not made and said why), else the one-line refusal, naming the path.
std::string open_state_folder(const std::string& path, StateFolder& folder);

// After the run: the line (ending in a newline) that says where the setup of `magazine` is kept,
// the first time a file was written there, else "". A folder this run made and left empty is
// removed again, unless `keep` (a hint names it).
std::string close_state_folder(const StateFolder& folder, const std::string& magazine, bool keep);

}  // namespace host
