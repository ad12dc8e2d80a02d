/*
 * Builds the contact sheet as one HTML string, appended in document order: head, title with the
 * page total, faults and warnings, a list of links, then a block of figures for each section.
 * Every string of the Sheet passes through html_text on its way in, in attributes as in running
 * text. The style, class names and numbers go in as they are, so they have to stay plain
 * constants.
 */
#include "kit/preview/preview_sheet.h"

#include "common/shown_text.h"
#include "kit/preview/preview_plan.h"

namespace kit {

namespace {

// The img rule's 320 and 219 px are written out and win over the width and height attributes
// sheet_html takes from preview_page_width and preview_page_height, so both change together.
// ul.faults has to follow ul.warnings: a faults list carries both classes, and the later rule sets
// its colour.
const char* const style =
    "body{font-family:system-ui,sans-serif;margin:1rem;background:#eef0f4;color:#111}"
    "h1{font-size:1.4rem;margin:0 0 .3rem}h2{font-size:1.1rem;margin:1.6rem 0 .6rem}"
    "p.from{margin:0 0 1rem;color:#444}p.reader{margin:0 0 1rem;color:#7a4100}"
    "ol.pages{list-style:none;margin:0;padding:0;display:flex;flex-wrap:wrap;gap:1rem}"
    "ol.pages>li{background:#fff;border:1px solid #c8ccd8;border-radius:4px;padding:.5rem;width:320px}"
    "figure{margin:0}img{display:block;width:320px;height:219px;image-rendering:pixelated}"
    "figcaption{font-size:.9rem;margin-top:.3rem}"
    "ul.warnings{margin:.4rem 0 0;padding-left:1.1rem;font-size:.85rem;color:#7a4100}"
    "ul.faults{color:#a00000}"
    "nav ol{margin:.3rem 0;padding-left:1.4rem;columns:16rem}";

// No items give no markup at all, so callers append the result unconditionally. css_class is not
// escaped.
std::string list(const std::vector<std::string>& items, const char* css_class) {
    if (items.empty()) return {};
    std::string s = std::string("<ul class=\"") + css_class + "\">";
    for (const std::string& i : items) s += "<li>" + html_text(i) + "</li>";
    return s + "</ul>\n";
}

}  // namespace

// Each character is looked at once, so text already holding "&lt;" becomes "&amp;lt;" and is shown
// as typed. The single quote is left alone, which is why attributes built from this text must
// stand in double quotes.
std::string html_text(const std::string& text) {
    std::string s;
    for (char c : vorx::shown_text(text)) {
        switch (c) {
        case '&':
            s += "&amp;";
            break;
        case '<':
            s += "&lt;";
            break;
        case '>':
            s += "&gt;";
            break;
        case '"':
            s += "&quot;";
            break;
        default:
            s += c;
        }
    }
    return s;
}

std::string sheet_html(const Sheet& sheet) {
    // Counted ahead of the sections because the heading above them states the total.
    size_t pages = 0;
    for (const SheetSection& s : sheet.sections) pages += s.pages.size();
    std::string h =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta name=\"generator\" content=\"vorxkit preview\">\n<title>" +
        html_text(sheet.title) + ": preview</title>\n<style>" + style + "</style>\n</head>\n<body>\n<h1>" +
        html_text(sheet.title) + ": " + std::to_string(pages) + " pages</h1>\n<p class=\"from\">" +
        html_text(sheet.made_from) + "</p>\n";
    if (!sheet.reader_note.empty()) h += "<p class=\"reader\">" + html_text(sheet.reader_note) + "</p>\n";
    h += list(sheet.faults, "warnings faults") + list(sheet.warnings, "warnings");
    h += "<nav><ol>";
    // The link and the h2's id come from the same anchor through the same escaping, so they match;
    // two sections with one anchor would both lead to the first.
    for (const SheetSection& s : sheet.sections)
        h += "<li><a href=\"#" + html_text(s.anchor) + "\">" + html_text(s.heading) + "</a></li>";
    h += "</ol></nav>\n";
    for (const SheetSection& s : sheet.sections) {
        h += "<h2 id=\"" + html_text(s.anchor) + "\">" + html_text(s.heading) + "</h2>\n<ol class=\"pages\">\n";
        for (const SheetPage& p : s.pages) {
            const std::string& target = p.reader.empty() ? p.file : p.reader;
            h += "<li><figure><a href=\"" + html_text(target) + "\"><img src=\"" + html_text(p.file) + "\" width=\"" +
                 std::to_string(preview_page_width) + "\" height=\"" + std::to_string(preview_page_height) +
                 "\" alt=\"" + html_text(s.heading + ", " + p.label) + "\"></a><figcaption>" + html_text(p.label) +
                 "</figcaption></figure>" + list(p.warnings, "warnings") + "</li>\n";
        }
        h += "</ol>\n";
    }
    return h + "</body>\n</html>\n";
}

}  // namespace kit
