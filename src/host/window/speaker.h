// What reads text aloud for the window (--speak): one utterance at a time, in a language. The
// window host owns one; speech_dispatcher.h makes the one that speaks through speech-dispatcher.
#pragma once

#include <string>

namespace host {

class Speaker {
public:
    virtual ~Speaker() = default;
    // Begins saying `text` (UTF-8) in `language` (a tag such as "pl"); what was being said stops.
    virtual void say(const std::string& text, const std::string& language) = 0;
    // Stops saying anything.
    virtual void stop() = 0;
    // True once the last say() has been said to its end (false after stop()); asked at every
    // frame, from the host's thread.
    virtual bool finished() = 0;
};

}  // namespace host
