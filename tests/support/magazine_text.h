// The text a magazine holds, laid out as the reader lays it out, to compare with what a host reads
// off the screen: the contents text built from "artspis.dat" (one line an article: its title, or
// blanks for "empty"), an article's entry as it stands, both in pages of 17 lines of 38 characters
// (each line 40 bytes with CR LF), and the lines two facing pages show, decoded from code page 852
// (bytes below 32 as spaces), each without trailing spaces, each page without its trailing empty
// lines, the left page first.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/archive_reader.h"
#include "common/cp852.h"
#include "support/build_folder.h"

namespace magazine_text {

namespace fs = std::filesystem;

constexpr size_t page_bytes = 680;

class Magazine {
public:
    explicit Magazine(const fs::path& folder) : archive_(vorx::ArchiveReader::open(folder / "vorx.AVD")) {}

    // The contents text: 111 lines of 40 bytes, then zeros.
    vorx::Bytes contents() const {
        vorx::Bytes table = entry("ARTSPIS.DAT");
        vorx::Bytes text(30001, 0);
        for (size_t k = 0; k < 111 && 78 * (k + 1) <= table.size(); ++k) {
            const bool empty = std::string(table.begin() + std::ptrdiff_t(78 * k + 40),
                                           table.begin() + std::ptrdiff_t(78 * k + 45)) == "empty";
            for (size_t j = 0; j < 38; ++j) text[40 * k + j] = empty ? ' ' : table[78 * k + 1 + j];
            text[40 * k + 38] = 13;
            text[40 * k + 39] = 10;
        }
        return text;
    }
    // Article k's (1..111) entry name, as its record gives it.
    std::string article_name(int k) const {
        vorx::Bytes table = entry("ARTSPIS.DAT");
        const size_t at = 78 * size_t(k - 1) + 39;
        std::string name(table.begin() + std::ptrdiff_t(at + 1), table.begin() + std::ptrdiff_t(at + 1 + table[at]));
        while (!name.empty() && name.back() == ' ') name.pop_back();
        for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        return name;
    }
    // Article k's text as the viewer holds it: the entry, then zeros.
    vorx::Bytes article(int k) const {
        vorx::Bytes text = entry(article_name(k));
        text.resize(std::max<size_t>(text.size(), 30001), 0);
        return text;
    }
    vorx::Bytes entry(const std::string& name) const {
        const vorx::DirectoryRecord* r = archive_.find(name);
        if (!r) throw std::runtime_error("no entry " + name);
        return archive_.read(*r);
    }

private:
    vorx::ArchiveReader archive_;
};

inline std::string decode_line(const vorx::Bytes& text, size_t at) {
    std::string line;
    for (size_t j = 0; j < 38; ++j) {
        const uint8_t b = at + j < text.size() ? text[at + j] : 0;
        line += b < 32 ? std::string(" ") : vorx::encode_utf8(vorx::cp852_to_unicode(b));
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The lines of pages left and left + 1 of a text in the reader's layout.
inline std::vector<std::string> facing_pages(const vorx::Bytes& text, int left) {
    std::vector<std::string> out;
    for (int page = left; page <= left + 1; ++page) {
        std::vector<std::string> lines;
        for (size_t i = 0; i < 17; ++i) lines.push_back(decode_line(text, page_bytes * size_t(page) + 40 * i));
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        out.insert(out.end(), lines.begin(), lines.end());
    }
    return out;
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

}  // namespace magazine_text
