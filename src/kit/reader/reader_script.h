// A script for the reader's --script, one command a line: a key pressed and the reader let run
// until it waits for input again, a picture or a link of the screen written to a file.
#pragma once

#include <string>
#include <vector>

#include "kit/reader/contents_navigation.h"

namespace kit {

struct ReaderScript {
    std::string text;
};

// "# TEXT", a line the reader skips.
void add_comment(ReaderScript& script, const std::string& text);
// From the reader's start to its contents: the setup question answered (keeping the setup).
void answer_setup_question(ReaderScript& script);
// The key pressed (a key name of the script language), then the reader run until it waits.
void press_key(ReaderScript& script, const std::string& key);
// Each step's key, in order.
void press_keys(ReaderScript& script, const std::vector<ContentsStep>& steps);
// The picture shown now, as a PNG file.
void take_shot(ReaderScript& script, const std::string& file);
// The link that reopens the screen shown now, as a file.
void write_link(ReaderScript& script, const std::string& file);

}  // namespace kit
