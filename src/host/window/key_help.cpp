/*
 * Builds the rows of the keys help as plain data, in one of two languages. The environment picks
 * the language: the first variable with a value decides alone, and its text is tested for Polish.
 * The rows for the given screen are then gathered in order, with those that hold on each screen
 * added last. Nothing is kept between calls, so a change of screen or language needs a new call.
 */
#include "host/window/key_help.h"

#include <cstdlib>

namespace host {

// The third character must end the language code, so "pl_PL.UTF-8" and "pl:en" are Polish while
// "plx" is English. The size is tested first, since "pl" alone has no third character to compare.
HelpLanguage help_language_of(const std::string& locale) {
    return locale.rfind("pl", 0) == 0 && (locale.size() == 2 || locale[2] == '_' || locale[2] == '-' ||
                                          locale[2] == '.' || locale[2] == ':' || locale[2] == '@')
               ? HelpLanguage::polish
               : HelpLanguage::english;
}

HelpLanguage help_language() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty value counts as unset and the search goes on, but a value for another language
        // ends it: LC_ALL=C with LANG=pl_PL gives English.
        if (value && *value) return help_language_of(value);
    }
    return HelpLanguage::english;
}

std::vector<HelpLine> key_help(ShownScreen screen, HelpLanguage language) {
    const bool pl = language == HelpLanguage::polish;
    auto say = [pl](const char* english, const char* polish) { return std::string(pl ? polish : english); };
    std::vector<HelpLine> lines;
    // Both helpers append to lines, so the order of the calls below is the order of the result.
    auto title = [&](const char* english, const char* polish) { lines.push_back({"", say(english, polish), true}); };
    auto key = [&](const char* name, const char* english, const char* polish) {
        lines.push_back({name, say(english, polish), false});
    };
    switch (screen) {
    case ShownScreen::setup_dialog:
        title("Keys of the setup", "Klawisze setupu");
        lines.push_back({"", "Chcesz namieszac w setupie czy nie (t/n)?", false});
        lines.push_back({"", "(Do you want to change the setup or not (y/n)?)", false});
        key("t", "change the setup: each question takes one key", "zmiana setupu: każde pytanie to jeden klawisz");
        key("n", "keep the setup and read the magazine", "setup bez zmian, czytanie magazynu");
        break;
    case ShownScreen::contents:
        title("Keys of the contents", "Klawisze spisu treści");
        key("Up, Down", "the bar a line up or down", "pasek o wiersz w górę lub w dół");
        key("Left, Right", "the bar to the other page; at the edge, a turn", "pasek na drugą stronę; na brzegu obrót");
        key("Enter", "open the article under the bar", "otwarcie artykułu pod paskiem");
        key("Left button", "on a title: open it; at an edge: turn", "na tytule: otwarcie; na brzegu: obrót");
        key("Esc", "end the reader", "koniec czytania");
        break;
    case ShownScreen::article:
        title("Keys of the article", "Klawisze artykułu");
        key("Left, Right", "turn the pages", "przewracanie stron");
        key("Left button", "at the left or right edge: turn", "na lewym lub prawym brzegu: obrót");
        key("Esc", "back to the contents", "powrót do spisu treści");
        key("Right button", "back to the contents", "powrót do spisu treści");
        break;
    case ShownScreen::other:
        title("Keys", "Klawisze");
        // There is no key to name here, so the sentence goes in with an empty key and is not
        // marked as a title.
        lines.push_back({"", say("The title pictures take no keys.", "Obrazki tytułowe nie czytają klawiszy."), false});
        break;
    }
    title("Keys of the window", "Klawisze okna");
    key("F1", "this help; Esc or a click closes it", "ta pomoc; Esc lub kliknięcie ją zamyka");
    key("F11, Alt+Enter", "full screen on and off", "pełny ekran i z powrotem");
    key("F12", "save the picture as a PNG file", "zapis obrazu jako pliku PNG");
    key("Ctrl+C", "copy the text shown", "kopia tekstu z ekranu");
    key("Ctrl+L", "copy the link to this screen", "kopia odnośnika do tego ekranu");
    return lines;
}

}  // namespace host
