// The preview's contact sheet, declared UTF-8: whatever bytes a magazine's names and messages
// hold, the page holds no control byte but the line break, no DEL and nothing that is not UTF-8,
// and markup in them stays text.
#include "kit/preview/preview_sheet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The first byte offset that breaks the rule, or npos.
size_t first_raw_byte(const std::string& page) {
    for (size_t i = 0; i < page.size();) {
        const unsigned char c = static_cast<unsigned char>(page[i]);
        if (c == '\n' || (c >= 0x20 && c < 0x7F)) {
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F || c < 0xC2 || c > 0xF4) return i;
        const size_t length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (i + length > page.size()) return i;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(page[i + k]) & 0xC0) != 0x80) return i;
        // C1 controls written in UTF-8 (U+0080..U+009F).
        if (c == 0xC2 && static_cast<unsigned char>(page[i + 1]) < 0xA0) return i;
        i += length;
    }
    return std::string::npos;
}

TEST(PreviewSheet, HoldsNoRawByteFromTheMagazine) {
    const std::string hostile[] = {
        std::string("numer\x1b]0;owned\x07", 14),
        std::string("a\0b", 3),
        "bad \xff\xfe utf-8",
        "c1 \xc2\x9b"
        "2J",
        "<script>alert(1)</script> & \"quoted\"",
    };
    for (const std::string& text : hostile) {
        SCOPED_TRACE(text);
        kit::Sheet sheet;
        sheet.title = text;
        sheet.made_from = text;
        sheet.faults = {text};
        sheet.warnings = {text};
        sheet.sections.push_back({text, "record-7", {{"007-x-1.png", text, {text}}}});
        const std::string page = kit::sheet_html(sheet);
        EXPECT_EQ(first_raw_byte(page), std::string::npos) << page;
        EXPECT_EQ(page.find("<script>"), std::string::npos);
        EXPECT_EQ(page.find("\"quoted\""), std::string::npos);
    }
    // Polish letters and the typographic characters stand as they are.
    kit::Sheet sheet;
    sheet.title = "Zażółć „gęślą” jaźń…";
    EXPECT_NE(kit::sheet_html(sheet).find("<h1>Zażółć „gęślą” jaźń…: 0 pages</h1>"), std::string::npos);
}

}  // namespace
