// Reading the screen aloud (--speak), decided at each frame boundary where the screen is at rest:
// a screen whose text is new is said; at the end of an article's screen the page is turned as the
// Right key turns it, and the next screen read on, until a turn changes nothing (the article's
// end). A key or a button of the reader stops what is being said and the reading on; the next
// new screen is read again.
#pragma once

#include <string>

#include "host/shared/shown_screen.h"

namespace host {

struct ReadingAloud {
    std::string said;       // the text last given to the speaker
    bool speaking = false;  // said and neither ended nor stopped
};

enum class ReadStep {
    none,
    say,        // say the text (what was being said stops)
    turn_page,  // press Right
};

// At a boundary where the screen is at rest: `text` the screen's, `finished` whether the speaker
// has said all of `said`.
ReadStep read_aloud(ReadingAloud& reading, ShownScreen screen, const std::string& text, bool finished);
// The reader pressed a key or a button (the speaker is told to stop by the host).
void stop_reading(ReadingAloud& reading);

}  // namespace host
