// A Speaker that speaks through speech-dispatcher, the desktop's speech service, with its client
// library (libspeechd). The end of an utterance comes from the library's own thread.
#pragma once

#include <memory>
#include <string>

#include "host/window/speaker.h"

namespace host {

// Connects to the speech service (started by the library where it may be); nothing, with the
// reason, when none answers.
std::unique_ptr<Speaker> open_speech_dispatcher(std::string& error);

}  // namespace host
