#include "host/window/reading_aloud.h"

namespace host {

ReadStep read_aloud(ReadingAloud& reading, ShownScreen screen, const std::string& text, bool finished) {
    if (text != reading.said) {
        reading.said = text;
        reading.speaking = !text.empty();
        return reading.speaking ? ReadStep::say : ReadStep::none;
    }
    if (reading.speaking && finished) {
        reading.speaking = false;
        // A turn that changes nothing (the article's last pages) leaves the text as it was: the
        // reading ends there.
        if (screen == ShownScreen::article) return ReadStep::turn_page;
    }
    return ReadStep::none;
}

void stop_reading(ReadingAloud& reading) { reading.speaking = false; }

}  // namespace host
