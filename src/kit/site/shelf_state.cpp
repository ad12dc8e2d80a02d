/*
 * Writes the shelf's state as one line an issue and reads it back, and makes the digests that tell
 * whether an issue changed. Reading is all or nothing: one bad line gives an empty state, so
 * make_shelf finds no earlier entries and makes each issue again.
 */
#include "kit/site/shelf_state.h"

#include <sstream>

namespace kit {

namespace {

namespace fs = std::filesystem;

constexpr char header[] = "vorxkit shelf 1 ";

// Empty fields are kept, so "a\t\tb" gives three and an empty title does not shift the fields
// after it.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t at; (at = line.find('\t', from)) != std::string::npos; from = at + 1)
        fields.push_back(line.substr(from, at - from));
    fields.push_back(line.substr(from));
    return fields;
}

// Nine digits at most, so that the sum cannot overflow 32 bits and also fits the int of articles.
bool number_of(const std::string& s, uint32_t& n) {
    if (s.empty() || s.size() > 9) return false;
    n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + uint32_t(c - '0');
    }
    return true;
}

}  // namespace

// Nothing is escaped here: a tab or newline inside a field would break the count of 11 that
// state_of_text checks.
std::string state_text(const ShelfState& state) {
    std::string s = header + state.recipe + "\n";
    for (const ShelfEntry& e : state.entries)
        s += std::to_string(e.slot) + "\t" + e.digest + "\t" + e.slug + "\t" + std::to_string(e.articles) + "\t" +
             (e.cover ? "1" : "0") + "\t" + e.language + "\t" + e.info.title + "\t" + e.info.number + "\t" +
             e.info.date + "\t" + e.name + "\t" + e.path + "\n";
    return s;
}

ShelfState state_of_text(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    ShelfState state;
    if (!std::getline(in, line) || line.rfind(header, 0) != 0) return {};
    // sizeof counts the closing zero too, hence the 1 taken off.
    state.recipe = line.substr(sizeof header - 1);
    while (std::getline(in, line)) {
        const std::vector<std::string> f = fields_of(line);
        ShelfEntry e;
        uint32_t articles = 0;
        if (f.size() != 11 || !number_of(f[0], e.slot) || !number_of(f[3], articles) || f[2].empty()) return {};
        e.digest = f[1];
        e.slug = f[2];
        e.articles = int(articles);
        e.cover = f[4] == "1";
        e.language = f[5];
        e.info = {f[6], f[7], f[8]};
        e.name = f[9];
        e.path = f[10];
        state.entries.push_back(std::move(e));
    }
    return state;
}

ShelfState read_shelf_state(const fs::path& place) {
    std::error_code ec;
    if (!fs::is_regular_file(place / shelf_state_file, ec)) return {};
    try {
        const Bytes bytes = read_file(place / shelf_state_file);
        return state_of_text(std::string(bytes.begin(), bytes.end()));
    } catch (const KitError&) {
        return {};
    }
}

std::string terms_file(uint32_t slot) { return ".vorxkit-shelf/terms/" + std::to_string(slot) + ".txt"; }

std::string digest_of(const std::vector<const Bytes*>& parts) {
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&](uint8_t b) {
        h ^= b;
        h *= 0x100000001b3ull;
    };
    for (const Bytes* part : parts) {
        // The length goes in first, low byte first, so that "ab", "c" and "a", "bc" differ.
        for (int i = 0; i < 8; ++i) mix(uint8_t(uint64_t(part->size()) >> (8 * i)));
        for (uint8_t b : *part) mix(b);
    }
    const char hex[] = "0123456789abcdef";
    std::string s;
    // High digit first with leading zeros kept: plan_issues takes the last eight of the 16 digits
    // for the slot.
    for (int i = 15; i >= 0; --i) s += hex[(h >> (4 * i)) & 15];
    return s;
}

}  // namespace kit
