// What an issue is called on the web pages the kit makes of it: the magazine's title, the
// issue's number and its date. The manifest gives them (`title`, `number`, `date`); the build
// records them in an entry of the archive the reader never asks for, "KEY VALUE" a line (UTF-8,
// CR LF after each), the keys it has only.
#pragma once

#include <optional>
#include <string>

#include "kit/formats/kit_files.h"

namespace vorx {
class ArchiveReader;
}

namespace kit {

inline constexpr char issue_entry[] = "issue.txt";

struct IssueInfo {
    std::string title;   // "Vorx"; empty when not given
    std::string number;  // "12", "3/96"; empty when not given
    std::string date;    // "1996", "1996-05" or "1996-05-17"; empty when not given

    bool empty() const { return title.empty() && number.empty() && date.empty(); }
};

// The longest title and number the entry keeps, in bytes of UTF-8.
inline constexpr size_t issue_title_limit = 120;
inline constexpr size_t issue_number_limit = 20;

// A date as YYYY, YYYY-MM or YYYY-MM-DD with a month 01..12 and a day that month has; nothing
// for anything else.
std::optional<std::string> parse_issue_date(const std::string& text);
// Why a title or number cannot be kept (empty when it can): too long, a control character, broken
// UTF-8.
std::string issue_text_fault(const std::string& key, const std::string& value);

Bytes issue_entry_bytes(const IssueInfo& info);
// KitError naming the line that is not "KEY VALUE" of a known key with a value it may hold.
IssueInfo issue_of_entry(const Bytes& entry);
// Nothing given without the entry. KitError as issue_of_entry.
IssueInfo read_issue_info(const ArchiveReader& archive);

// The issue as a heading shows it: "Vorx 12 (1996-05)", "Vorx 12", "12 (1996-05)"; `fallback`
// (the folder's name) when nothing is given.
std::string issue_heading(const IssueInfo& info, const std::string& fallback);

}  // namespace kit
