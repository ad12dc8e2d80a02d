// The language a magazine's texts are written in, for the pages the kit makes of them (the
// export's `lang`): the magazine's own, and an article's where it differs. The manifest gives
// them (`language = pl`, `language.ENTRY = en`); the build records them in an entry of the
// archive the reader never asks for, one a line: the magazine's tag, then "ENTRY TAG" for each
// article of its own (stored entry names), CR LF after each.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "kit/formats/kit_files.h"

namespace vorx {
class ArchiveReader;
}

namespace kit {

inline constexpr char language_entry[] = "language.txt";
inline constexpr char default_language[] = "pl";

struct PageLanguages {
    std::string magazine = default_language;
    std::map<std::string, std::string> articles;  // stored entry name -> tag

    // The language of the article in entry `name` (any case).
    const std::string& of(const std::string& name) const;
};

// A language tag as HTML takes it: letters, digits and hyphens, 2 to 35 characters, beginning
// with two or three letters ("pl", "en-GB", "de-1996"); nothing for anything else.
std::optional<std::string> parse_language_tag(const std::string& text);

Bytes language_entry_bytes(const PageLanguages& languages);
// KitError naming the line that is not a tag or "ENTRY TAG".
PageLanguages languages_of_entry(const Bytes& entry);
// Polish without the entry. KitError as languages_of_entry.
PageLanguages read_page_languages(const ArchiveReader& archive);

}  // namespace kit
