/*
 * Appends whole lines to the script's text, so the order of calls is the order of commands. Key
 * presses end in "idle", so what follows meets a settled screen.
 */
#include "kit/reader/reader_script.h"

namespace kit {

void add_comment(ReaderScript& script, const std::string& text) { script.text += "# " + text + "\n"; }

void answer_setup_question(ReaderScript& script) {
    // Reaches the question before its key is pressed.
    script.text += "idle\n";
    press_key(script, setup_answer_key);
}

void press_key(ReaderScript& script, const std::string& key) { script.text += "press " + key + "\nidle\n"; }

void press_keys(ReaderScript& script, const std::vector<ContentsStep>& steps) {
    for (const ContentsStep& s : steps) press_key(script, s.key);
}

void take_shot(ReaderScript& script, const std::string& file) { script.text += "shot " + file + "\n"; }

void write_link(ReaderScript& script, const std::string& file) { script.text += "link " + file + "\n"; }

}  // namespace kit
