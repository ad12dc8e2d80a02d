// The preview's contact sheet, index.html: every page's picture in order, each with its
// warnings beside it, the magazine's own warnings at the top. Plain HTML and CSS, no script.
// A page's picture links to the web reader at that page where it has such a link, else to the
// picture itself.
#pragma once

#include <string>
#include <vector>

namespace kit {

struct SheetPage {
    std::string file;   // the picture, relative to index.html
    std::string label;  // "Contents page 0", "Page 2 of 4"
    std::vector<std::string> warnings;
    std::string reader = {};  // the address of the web reader at this page; empty: none
};

struct SheetSection {
    std::string heading;  // "Contents", "Jak czytać magazyn (czytaj.txt)"
    std::string anchor;   // the section's id
    std::vector<SheetPage> pages;
};

struct Sheet {
    std::string title;                  // the magazine's name
    std::string made_from;              // what it was made from, said in a line
    std::vector<std::string> faults;    // problems the reader would trip over
    std::vector<std::string> warnings;  // warnings of the magazine as a whole
    std::string reader_note;            // why pages do not link to the web reader; empty: all do
    std::vector<SheetSection> sections;
};

// Text for the sheet (declared UTF-8): first through the one escaping function (control bytes,
// C1 controls and bytes that are not UTF-8 as \xNN, common/shown_text.h), then & < > " as HTML
// writes them. Names and messages from a magazine reach the page only so.
std::string html_text(const std::string& text);

std::string sheet_html(const Sheet& sheet);

}  // namespace kit
