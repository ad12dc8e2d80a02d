// The reader's place kept for one magazine: `place.link` in the magazine's state folder
// (state_folder.h), for a magazine folder too (the place is the reader's, not the magazine's).
// Three lines:
//
//   ?at=VALUE         the link to the screen (host/shared/link.h)
//   magazine HASH     16 hexadecimal digits: magazine_hash of the vorx.AVD it was made on
//   at WORDS          where it stands ("TITLE, page N"), as the reader says it
//
// Written whole or not at all, as the setup is: into a temporary file beside it, synced, renamed
// over the old one, the folder synced; a link under the name is replaced, never written through.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

inline constexpr char place_file_name[] = "place.link";

struct PlaceFile {
    std::string link;
    uint64_t magazine = 0;
    std::string words;
};

// A short stable hash of the magazine's archive: a place made on other bytes is no place in it.
uint64_t magazine_hash(const std::vector<uint8_t>& archive);

// The place kept in `folder`: nothing when there is none, nor when it cannot be read (then
// `damaged` says why).
std::optional<PlaceFile> read_place(const std::string& folder, std::string& damaged);
// Writes it; false with the reason.
bool write_place(const std::string& folder, const PlaceFile& place, std::string& error);
// Removes it.
void drop_place(const std::string& folder);

// Whether a name in a state folder is the place's (the file, or one on its way).
bool is_place_file_name(const std::string& name);

}  // namespace host
