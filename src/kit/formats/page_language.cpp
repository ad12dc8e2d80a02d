/*
 * Turns the record of a magazine's languages into the text of its archive entry and back, and
 * answers which tag an article has. Reading passes the entry's bytes to languages_of_entry, which
 * checks each tag with parse_language_tag before storing it. Article names become upper-case keys
 * there, and the lookup upper-cases its argument to meet them. Writing puts out keys and tags as
 * they stand, without checking them.
 */
#include "kit/formats/page_language.h"

#include <sstream>

#include "common/archive_reader.h"
#include "common/ascii_text.h"

namespace kit {

namespace {

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

const std::string& PageLanguages::of(const std::string& name) const {
    auto it = articles.find(vorx::ascii_upper(name));
    return it == articles.end() ? magazine : it->second;
}

std::optional<std::string> parse_language_tag(const std::string& text) {
    if (text.size() < 2 || text.size() > 35) return std::nullopt;
    size_t lead = 0;
    while (lead < text.size() && letter(text[lead])) ++lead;
    // lead counts the letters before the first other character: "en-GB" gives 2 and passes, "e-GB"
    // gives 1, "engl" gives 4, and "en1" stops at a digit instead of a hyphen.
    if (lead < 2 || lead > 3 || (lead < text.size() && text[lead] != '-')) return std::nullopt;
    for (char c : text)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '-') return std::nullopt;
    if (text.back() == '-' || text.find("--") != std::string::npos) return std::nullopt;
    return text;
}

Bytes language_entry_bytes(const PageLanguages& languages) {
    std::string s = languages.magazine + "\r\n";
    for (const auto& [name, tag] : languages.articles) s += name + " " + tag + "\r\n";
    return Bytes(s.begin(), s.end());
}

PageLanguages languages_of_entry(const Bytes& entry) {
    PageLanguages languages;
    std::istringstream in(std::string(entry.begin(), entry.end()));
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Counted before blank lines are skipped, so messages give the real line, and a lone tag
        // is taken only from the very first line.
        ++number;
        if (line.empty()) continue;
        const std::string where = std::string(language_entry) + ": line " + std::to_string(number) + ": ";
        const size_t space = line.find(' ');
        // Split at the first space; a second one stays in the tag, which is then refused.
        const std::string tag = space == std::string::npos ? line : line.substr(space + 1);
        if (!parse_language_tag(tag)) throw KitError(where + "not a language tag: " + quoted_text(tag));
        if (number == 1 && space == std::string::npos)
            languages.magazine = tag;
        else if (space != std::string::npos && space > 0)
            languages.articles[vorx::ascii_upper(line.substr(0, space))] = tag;
        else
            throw KitError(where + "expected ENTRY TAG");
    }
    return languages;
}

PageLanguages read_page_languages(const ArchiveReader& archive) {
    const DirectoryRecord* r = archive.find(language_entry);
    if (!r) return {};
    return languages_of_entry(archive.read(*r, text_source_limit));
}

}  // namespace kit
