/*
 * Keeps one small text file that records a place, and reads it back with strict checks.
 * write_place builds the text and read_place takes it apart by the same prefixes, so a change of
 * format has to be made in both. The stored hash is handed back without being compared with any
 * archive. read_place gives nothing both for a missing file and for a damaged one, and only a
 * non-empty `damaged` tells them apart.
 */
#include "host/files/place_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

// More than any place's three lines (a link is at most link_length_limit characters).
constexpr size_t most_bytes = 64 * 1024;
// is_place_file_name matches this prefix too, so a temporary left behind by a run that was cut
// short still does not count as a file of the setup.
constexpr char temporary_prefix[] = ".place.link-";

std::string path_in(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// A write may take only part of the text, so it goes on from `done`; a result of 0 counts as a
// failure, which keeps the loop from spinning.
bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

// FNV-1a, 64 bits. The result is stored in place files, so another start value or multiplier would
// make the places already kept fail to match.
uint64_t magazine_hash(const std::vector<uint8_t>& archive) {
    uint64_t h = 0xcbf29ce484222325u;
    for (uint8_t b : archive) h = (h ^ b) * 0x100000001b3u;
    return h;
}

bool is_place_file_name(const std::string& name) {
    return name == place_file_name || name.rfind(temporary_prefix, 0) == 0;
}

std::optional<PlaceFile> read_place(const std::string& folder, std::string& damaged) {
    damaged.clear();
    // With O_NOFOLLOW a link under the name fails to open, and is reported as damage instead of
    // being read.
    const int fd = ::open(path_in(folder, place_file_name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) damaged = std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) damaged = std::strerror(errno);
        if (n <= 0) break;
        text.append(buffer, size_t(n));
        if (text.size() > most_bytes) {
            damaged = "longer than a place";
            break;
        }
    }
    ::close(fd);
    if (!damaged.empty()) return std::nullopt;
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;  // a line without its end: cut short
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    PlaceFile place;
    char* end = nullptr;
    // "magazine " is 9 characters and the hash 16, so the second line must be exactly 25 long.
    if (lines.size() != 3 || lines[0].rfind("?at=", 0) != 0 || lines[1].rfind("magazine ", 0) != 0 ||
        lines[1].size() != 9 + 16 || lines[2].rfind("at ", 0) != 0) {
        damaged = "not the place's three lines";
        return std::nullopt;
    }
    errno = 0;
    place.magazine = std::strtoull(lines[1].c_str() + 9, &end, 16);
    if (errno != 0 || end != lines[1].c_str() + lines[1].size()) {
        damaged = "not the place's three lines";
        return std::nullopt;
    }
    place.link = lines[0];
    place.words = lines[2].substr(3);
    return place;
}

bool write_place(const std::string& folder, const PlaceFile& place, std::string& error) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(place.magazine));
    std::string words = place.words;
    // A line break in the words would add a fourth line, which read_place refuses.
    for (char& c : words)
        if (c == '\n' || c == '\r') c = ' ';
    const std::string text = place.link + "\nmagazine " + hash + "\nat " + words + "\n";

    std::string temporary = path_in(folder, std::string(temporary_prefix) + "XXXXXX");
    // Made in the same folder so that the rename stays within one file system; mkostemp writes the
    // chosen name into `temporary`.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = folder + ": " + std::strerror(errno);
        return false;
    }
    const bool written = write_all(fd, text) && ::fsync(fd) == 0;
    // Saved before close, which may change errno.
    const int write_errno = errno;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path_in(folder, place_file_name).c_str()) != 0) {
        error = path_in(folder, place_file_name) + ": " + std::strerror(written ? errno : write_errno);
        ::unlink(temporary.c_str());
        return false;
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void drop_place(const std::string& folder) { ::unlink(path_in(folder, place_file_name).c_str()); }

}  // namespace host
