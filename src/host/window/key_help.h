// The window's help on keys (F1): the keys and buttons of the screen shown and the window's own,
// in Polish or English as the user's locale says. The setup dialog's Polish question keeps its
// English line in both.
#pragma once

#include <string>
#include <vector>

#include "host/shared/shown_screen.h"

namespace host {

enum class HelpLanguage { english, polish };

// From the locale's variables, the first set of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES
// and LANG: Polish for "pl" and "pl_PL...", English for anything else.
HelpLanguage help_language();
HelpLanguage help_language_of(const std::string& locale);

struct HelpLine {
    std::string key;   // empty for a line of its own (a title, the dialog's question)
    std::string does;  // UTF-8
    bool title = false;
};

// The panel's lines for the screen: its title, its keys, then the window's keys.
std::vector<HelpLine> key_help(ShownScreen screen, HelpLanguage language);

}  // namespace host
