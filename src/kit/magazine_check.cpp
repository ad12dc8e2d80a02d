/*
 * Examines a magazine's configuration, archive and articles and returns what is wrong as a list of
 * problems, throwing none of the read errors it catches on the way. The folder overload loads the
 * files into a MagazineFolder and hands it to the overload that works on bytes alone. There the
 * archive's directory is parsed once and serves the later steps: fixed entries, title pictures,
 * contents table, articles. A missing archive or an unreadable directory ends the check early,
 * since those steps depend on it.
 */
#include "kit/magazine_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "kit/archive_writer.h"
#include "kit/article_text.h"
#include "kit/config_writer.h"
#include "kit/contents_table.h"
#include "kit/cp852.h"
#include "kit/pictures.h"

namespace kit {

namespace fs = std::filesystem;

namespace f = vorx::format;

// The sizes are exact except the background's, which is a lower bound: check_magazine accepts a
// range there. The order here is the order in which the entries' problems are listed.
const RequiredEntry required_entries[7] = {
    {f::font_entry, f::font_bytes},       {f::palette_entry, f::palette_bytes},
    {f::logo_entry, f::logo_bytes},       {f::background_entry, f::background_used_bytes},
    {f::panel_entry, f::panel_bytes},     {f::sections_entry, f::sections_bytes},
    {f::contents_entry, f::contents_bytes},
};
const char* const title_entries[2] = {"mag.adp", "vorx.adp"};

namespace {

// The page background is read in pieces of 884 bytes until a piece of one byte comes back; its
// tail has room for 12,800 pixels, of which page drawing uses 6,080.
constexpr size_t background_used = f::background_used_bytes;
constexpr size_t background_room = f::background_room_bytes;

// Takes an unsigned value, so a negative one would print as a huge number; the signed offsets and
// sizes of directory records go through std::to_string instead.
std::string n(size_t v) { return std::to_string(v); }

// Changes a to z only, whatever the locale; bytes above 127 stay as they are.
std::string upper_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

void check_config(const MagazineFolder& folder, std::vector<Problem>& out) {
    if (!folder.config) {
        out.push_back({"vorx.cfg", "missing: the reader stops at once with runtime error 2"});
        return;
    }
    const Bytes& bytes = *folder.config;
    // A wrong length is reported either way, but only a short file ends the check of the
    // configuration below; a long one still has its fields judged.
    if (bytes.size() != config_size)
        out.push_back({"vorx.cfg", n(bytes.size()) + " bytes, not 12" +
                                       (bytes.size() < config_size ? ": the reader stops with runtime error 100"
                                                                   : ": the reader reads the first 12")});
    if (folder.config_read_only)
        out.push_back({"vorx.cfg", "read-only: the reader opens it for writing too and stops with runtime error 5"});
    if (bytes.size() < config_size) return;
    Config c = parse_config(bytes);
    // Only the low byte decides: 261 (0x0105) passes as 5, while 266 (0x010A) has low byte 10 and
    // is reported, with the whole value in the message.
    if ((c.colour_scheme & 0xFF) > 9)
        out.push_back({"vorx.cfg", "colour scheme " + n(c.colour_scheme) + " is not 0..9: the screen shows grey"});
    // A missing module is a problem only if the configuration turns sound on; with sound device 0
    // its absence is not mentioned.
    if (c.sound_device != 0 && !folder.module)
        out.push_back({"simply.mod", "missing, and vorx.cfg plays music (sound device " + n(c.sound_device) + ")"});
}

}  // namespace

std::vector<Problem> check_magazine(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return {{folder.string(), "not a folder"}};
    MagazineFolder files;
    std::vector<Problem> unreadable;
    // An absent file leaves its optional empty, which the byte overload reports as missing. A file
    // that exists but cannot be read is kept apart in unreadable, so that the two cases get
    // different messages.
    auto load = [&](const char* name, std::optional<Bytes>& into) {
        if (!fs::exists(folder / name, ec)) return;
        try {
            into = read_file(folder / name);
        } catch (const KitError& e) {
            unreadable.push_back({name, e.what()});
        }
    };
    load("vorx.cfg", files.config);
    load("vorx.AVD", files.archive);
    struct stat st {};
    // Looks at the owner's write bit, not at whether the current user could write, so the answer
    // is the same for a privileged user. Without a loaded configuration the flag stays false.
    files.config_read_only = files.config && ::stat((folder / "vorx.cfg").c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
    files.module = fs::exists(folder / "simply.mod", ec);
    // Read failures are returned alone: going on would report the unread file as missing as well.
    if (!unreadable.empty()) return unreadable;
    return check_magazine(files);
}

std::vector<Problem> check_magazine(const MagazineFolder& folder) {
    std::vector<Problem> out;
    check_config(folder, out);
    if (!folder.archive) {
        out.push_back({"vorx.AVD", "missing: every entry of the magazine is missing"});
        return out;
    }
    const Bytes& archive = *folder.archive;
    std::vector<DirectoryRecord> dir;
    try {
        // The parsed directory is used by everything below, so a failure here becomes a single
        // problem and the check ends.
        dir = read_directory(archive);
    } catch (const KitError& e) {
        out.push_back({"vorx.AVD", e.what()});
        return out;
    }

    // The directory itself: names the reader can never find, data outside the file.
    std::map<std::string, size_t> seen;
    for (size_t i = 0; i < dir.size(); ++i) {
        const DirectoryRecord& r = dir[i];
        std::string label = r.name.empty() ? "record " + n(i) : r.name;
        if (r.name_length > max_entry_name)
            out.push_back({label, "name length " + n(r.name_length) + " in directory record " + n(i) +
                                      ": more than 12, never found"});
        if (std::any_of(r.name.begin(), r.name.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            out.push_back({label, "stored with lower-case letters: the reader asks in upper case and never finds it"});
        // Negative values are caught first, so the casts are exact and the 64-bit sum cannot wrap.
        // In an archive of 150 bytes, offset 100 with size 50 just fits; size 51 is reported.
        if (r.offset < 0 || r.size < 0 || uint64_t(r.offset) + uint64_t(r.size) > archive.size())
            out.push_back({label, "offset " + std::to_string(r.offset) + " and size " + std::to_string(r.size) +
                                      " lie outside the archive (" + n(archive.size()) + " bytes)"});
        if (!r.name.empty() && seen.count(r.name))
            out.push_back({label, "stored twice (records " + n(seen[r.name]) + " and " + n(i) +
                                      "): the reader only finds the first"});
        // emplace leaves an existing key alone, so the first record's number is kept: a name in
        // records 2, 5 and 9 is reported as 2 and 5, then as 2 and 9.
        seen.emplace(r.name, i);
    }

    // An entry's bytes as the reader finds it, or a problem.
    auto entry = [&](const std::string& name, Bytes& data) -> bool {
        const DirectoryRecord* r = find_entry(dir, name);
        std::string label = upper_ascii(name);
        if (!r) {
            // The problem is recorded here, so a caller only has to skip the entry when this
            // returns false; data is meaningful only after true.
            out.push_back({label, "missing from the archive"});
            return false;
        }
        try {
            data = entry_data(archive, *r);
        } catch (const KitError&) {
            return false;  // reported with the directory
        }
        return true;
    };

    for (const RequiredEntry& req : required_entries) {
        Bytes data;
        if (!entry(req.name, data)) continue;
        std::string label = upper_ascii(req.name);
        std::string name = req.name;
        // The background may have any size from what page drawing uses, 101 x 640 + 19 x 320 =
        // 70,720 pixels, up to the room the reader has; the other entries must match their size
        // exactly.
        if (name == "szp.raw") {
            if (data.size() < background_used)
                out.push_back({label, n(data.size()) + " bytes: the page background needs " + n(background_used) +
                                          " (101 rows of 640 pixels, then 19 rows of 320)"});
            else if (data.size() > background_room)
                out.push_back({label, n(data.size()) + " bytes: more than the " + n(background_room) +
                                          " the reader loads"});
        } else if (data.size() != req.size) {
            out.push_back({label, n(data.size()) + " bytes, the reader reads " + n(req.size)});
        }
        // A glyph takes 16 bytes, of which the first 12 are tested: glyph 32 is bytes 512 to 523.
        // The size test comes first because these positions are not checked again.
        if (name == "fnt.fnt" && data.size() == req.size)
            for (int g : {0, 32})
                if (std::any_of(data.begin() + 16 * g, data.begin() + 16 * g + 12, [](uint8_t b) { return b != 0; }))
                    out.push_back({label, g == 0 ? "glyph 0 is not empty: the reader draws it wherever a page holds no text"
                                                 : "glyph 32 (space) is not empty"});
        if (name == "ega.pal" && data.size() == req.size)
            for (size_t i = 0; i < data.size(); ++i)
                if (data[i] > 63) {
                    // Three bytes make a colour, so byte 50 belongs to colour 16.
                    out.push_back({label, "colour " + n(i / 3) + " holds intensity " + n(data[i]) +
                                              ", the colour table takes 0..63"});
                    // One bad value is enough to report the palette; the rest are not listed.
                    break;
                }
    }
    for (const char* title : title_entries) {
        Bytes data;
        if (!entry(title, data)) continue;
        std::string label = upper_ascii(title);
        if (data.size() >= 65536) {
            out.push_back({label, n(data.size()) + " bytes: the reader takes the size's low 16 bits and reads only " +
                                      n(data.size() & 0xFFFF)});
            // Cut to what the reader would read, so that the decoding below judges the same bytes:
            // 70,000 bytes become 4,464.
            data.resize(data.size() & 0xFFFF);
        }
        bool complete = true;
        Bytes decoded = unpack(data, &complete);
        if (!complete) out.push_back({label, "the last code is cut short"});
        // The palette is looked at only when the length is right, because it is found by position:
        // 320 x 200 = 64,000 pixels come first, then 256 colours of 3 bytes.
        if (decoded.size() != title_decoded_size)
            out.push_back({label, "decodes to " + n(decoded.size()) + " bytes, not 64768 (320 x 200 pixels, then 768 "
                                                                  "bytes of palette)"});
        else if (std::any_of(decoded.begin() + 64000, decoded.end(), [](uint8_t v) { return v > 63; }))
            out.push_back({label, "its palette holds intensities above 63"});
    }

    // The contents table and the articles it names.
    Bytes table;
    if (entry("artspis.dat", table)) {
        std::vector<StoredRecord> records = read_contents_table(table);
        for (size_t k = 0; k < records.size(); ++k) {
            const StoredRecord& r = records[k];
            std::string where = "record " + n(k + 1);
            std::string title = r.title;
            while (!title.empty() && title.back() == ' ') title.pop_back();
            // The title is decoded for the message only; one made up of spaces is left out and the
            // record's number, counted from 1, stands alone.
            if (!title.empty()) where += " (\"" + cp852_to_utf8(title) + "\")";
            if (r.title_length > contents_field_chars)
                out.push_back({"artspis.dat", where + ": title length " + n(r.title_length) + ", more than 38"});
            if (r.name_length > contents_field_chars)
                out.push_back({"artspis.dat", where + ": entry name length " + n(r.name_length) + ", more than 38"});
            // The remaining tests concern the entry a record names, so records that are not
            // articles stop here.
            if (!r.is_article()) continue;
            std::string name = r.name();
            if (name.empty()) {
                out.push_back({"artspis.dat", where + ": no entry name"});
                continue;
            }
            // Tested before the lookup, so that a name too long for the archive gets its own
            // explanation and not just "not in the archive".
            if (name.size() > max_entry_name) {
                out.push_back({"artspis.dat", where + ": entry name " + printable(name) + " has " + n(name.size()) +
                                                  " characters, the archive holds at most 12: never found"});
                continue;
            }
            const DirectoryRecord* a = find_entry(dir, name);
            if (!a) {
                out.push_back({"artspis.dat", where + ": article " + printable(name) + " is not in the archive"});
                continue;
            }
            // The limit is cast to a signed type to match the size. Otherwise a negative size,
            // already reported with the directory, could compare as a huge one and be reported
            // here too.
            if (a->size > int32_t(max_article_bytes))
                out.push_back({upper_ascii(name), std::to_string(a->size) +
                                                      " bytes: an article holds at most 30001 (44 pages)"});
        }
    }
    return out;
}

}  // namespace kit
