/*
 * Checks a magazine folder and lists what would make the reader stop, stay silent or show
 * something wrong. Given a path, check_magazine loads the files through read_folder, passes them
 * to the overload for loaded files and joins the two lists, dropping follow-up problems of a file
 * that could not be opened. That overload goes from configuration and module to the archive's
 * directory, its entries and last the contents table. The checks append to one shared list and
 * mostly carry on after a problem, so a single run shows many; has_fault then separates real
 * problems from warnings.
 */
#include "kit/magazine/check.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "common/ascii_text.h"
#include "common/code_page.h"
#include "common/magazine_format.h"
#include "common/module_limits.h"
#include "kit/formats/article_text.h"
#include "kit/formats/config_writer.h"
#include "kit/formats/contents_table.h"
#include "kit/formats/module_check.h"
#include "kit/formats/pictures.h"
#include "kit/magazine/contents_layout.h"

namespace kit {

namespace fs = std::filesystem;
namespace f = vorx::format;

// check_magazine goes through these in order, so this is also the order of their problems. The
// size is exact except for the background, where check_entry_size accepts a range.
const RequiredEntry required_entries[7] = {
    {f::font_entry, f::font_bytes},         {f::palette_entry, f::palette_bytes},
    {f::logo_entry, f::logo_bytes},         {f::background_entry, f::background_used_bytes},
    {f::panel_entry, f::panel_bytes},       {f::sections_entry, f::sections_bytes},
    {f::contents_entry, f::contents_bytes},
};
// Kept apart from the entries above because these are packed: check_title judges their decoded
// length, not a fixed stored size.
const char* const title_entries[2] = {"mag.adp", "vorx.adp"};

namespace {

std::string n(uint64_t v) { return std::to_string(v); }

// The packed title's size as the reader takes it: the low 16 bits.
constexpr uint64_t title_size_bits = 0xFFFF;

void check_config(const MagazineFolder& folder, std::vector<Problem>& out) {
    if (!folder.config) {
        out.push_back({f::config_file, "missing: the reader stops at once with runtime error 2"});
        return;
    }
    const Bytes& bytes = *folder.config;
    if (bytes.size() != f::config_bytes)
        out.push_back({f::config_file,
                       n(bytes.size()) + " bytes, not " + n(f::config_bytes) +
                           (bytes.size() < f::config_bytes ? ": the reader stops with runtime error 100"
                                                           : ": the reader reads the first " + n(f::config_bytes))});
    if (folder.config_read_only)
        out.push_back(
            {f::config_file, "read-only: the reader opens it for writing too and stops with runtime error 5"});
    // A short file cannot be parsed, so its colour scheme is not looked at; a file that is too
    // long goes on, since its first bytes are what the reader takes.
    if (bytes.size() < f::config_bytes) return;
    Config c = parse_config(bytes);
    // Just the low byte is judged, while the message shows the whole value: 259 & 0xFF is 3 and
    // passes, 266 & 0xFF is 10 and is reported as 266.
    if ((c.colour_scheme & 0xFF) > 9)
        out.push_back({f::config_file, "colour scheme " + n(c.colour_scheme) + " is not 0..9: the screen shows grey"});
}

// The module: unplayable is a problem; with music on and no playable module, the problem says so.
std::string check_module(const MagazineFolder& folder, std::vector<Problem>& out) {
    // Stays 0, which counts as music off, when vorx.cfg is missing or too short to parse. A
    // missing module is then no problem, as nothing is known to ask for it.
    uint16_t device = 0;
    if (folder.config && folder.config->size() >= f::config_bytes) device = parse_config(*folder.config).sound_device;
    const std::string music_on = device != 0 ? " (and vorx.cfg plays music: sound device " + n(device) + ")" : "";
    if (!folder.module) {
        if (device != 0)
            out.push_back({f::module_file, "missing, and vorx.cfg plays music (sound device " + n(device) + ")"});
        return "no music";
    }
    // The bytes may be just the start of a large module, so the file's full size goes along with
    // them.
    ModuleInfo m = examine_module(*folder.module, folder.module_size);
    if (!m.playable) {
        out.push_back({f::module_file, "not playable: " + m.reason + "; the reader stays silent" + music_on +
                                           (m.next_step.empty() ? "" : "; " + m.next_step)});
        return "no music";
    }
    return device != 0 ? m.summary() : m.summary() + " (music off in vorx.cfg)";
}

// A file of the folder by its name: read when it is a plain file (or a link to one), else a
// problem saying what stands there. A link is mentioned, as a warning.
enum class Presence { absent, readable, refused };
// The consequence is the tail of the message, worded by the caller for the file at hand. An absent
// file adds no problem here: its optional stays empty, and the checks on loaded files decide
// whether that matters.
Presence look_at(const fs::path& folder, const char* name, const std::string& consequence, std::vector<Problem>& out) {
    const fs::path p = folder / name;
    struct stat st {};
    // lstat looks at the name itself, so that a link can be told from the file it leads to. A
    // failure of whatever kind counts as absent.
    if (::lstat(p.c_str(), &st) != 0) return Presence::absent;
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        fs::path target = fs::read_symlink(p, ec);
        struct stat to {};
        // stat follows the link to its end, unlike the lstat above; when it fails there is no
        // target whose type could be tested.
        if (::stat(p.c_str(), &to) != 0) {
            out.push_back({name, "a symbolic link to " + target.string() + ", which does not exist: " + consequence});
            return Presence::refused;
        }
        if (S_ISREG(to.st_mode)) {
            // Marked as a warning, so drop_reported keeps the problems found in the contents of a
            // linked file.
            out.push_back(
                {name,
                 "a symbolic link (to " + target.string() + "): the reader reads through it" +
                     (std::string(name) == f::config_file
                          ? ", and saving the setup replaces the link with a file, leaving its target as it was"
                          : ""),
                 true});
            return Presence::readable;
        }
        // From here the target's type counts: a link to a folder is reported below as "a folder".
        st = to;
    }
    // Opening is refused before it is tried: a plain open for reading on a named pipe could wait
    // for a writer and hang the check.
    if (!S_ISREG(st.st_mode)) {
        std::string what = S_ISFIFO(st.st_mode)   ? "a named pipe"
                           : S_ISDIR(st.st_mode)  ? "a folder"
                           : S_ISSOCK(st.st_mode) ? "a socket"
                                                  : "a device";
        out.push_back({name, "is " + what + ", not a plain file: the reader does not open it, " + consequence});
        return Presence::refused;
    }
    return Presence::readable;
}

// A file of the folder read by `read`, or a problem named by the file saying why it cannot be.
template <class Read>
void read_into(const fs::path& folder, const char* name, std::vector<Problem>& found, Read&& read) {
    // A KitError becomes a problem, so one unreadable file does not keep the others from being
    // checked. What `read` had stored before the error stays stored.
    try {
        read(folder / name);
    } catch (const KitError& e) {
        // The message begins with the file's path; the problem is named by the file already.
        std::string message = e.what();
        const std::string prefix = (folder / name).string() + ": ";
        // rfind with position 0 tests just the start of the message: in folder "mag",
        // "mag/vorx.cfg: too large" becomes "too large", while a message that begins otherwise is
        // kept whole.
        if (message.rfind(prefix, 0) == 0) message.erase(0, prefix.size());
        found.push_back({name, message});
    }
}

// The folder's three files as the reader would open them; what stands in their place instead,
// or cannot be read, in `found`.
MagazineFolder read_folder(const fs::path& folder, std::vector<Problem>& found) {
    // A file that is absent or refused leaves its optional empty, which the checks on loaded files
    // take as missing.
    MagazineFolder files;
    if (look_at(folder, f::config_file, "and stops with runtime error 2 as for a missing one", found) ==
        Presence::readable)
        read_into(folder, f::config_file, found, [&](const fs::path& p) {
            files.config = read_file(p, 4096);
            // Judged by the owner's write bit alone, not by trying to open the file, so the result
            // does not depend on which user runs the check.
            files.config_read_only = (fs::status(p).permissions() & fs::perms::owner_write) == fs::perms::none;
        });
    if (look_at(folder, f::archive_file, "so every entry of the magazine is missing", found) == Presence::readable)
        read_into(folder, f::archive_file, found, [&](const fs::path& p) { files.archive = ArchiveReader::open(p); });
    if (look_at(folder, f::module_file, "and plays no music", found) == Presence::readable)
        read_into(folder, f::module_file, found, [&](const fs::path& p) {
            InputFile in(p);
            // Taken before the bytes are cut to the limit, so that examine_module still gets the
            // true size.
            files.module_size = in.size();
            // At most module_size_limit bytes are held in memory, however large the file is.
            Bytes bytes(size_t(std::min<uint64_t>(in.size(), machine::module_size_limit)));
            in.read_at(0, bytes.data(), bytes.size());
            files.module = std::move(bytes);
        });
    return files;
}

// The problems of the files' contents, less those of a file already reported as standing as
// something else (or unreadable): that one is reported once, as that.
void drop_reported(std::vector<Problem>& problems, const std::vector<Problem>& found) {
    const bool archive_refused = std::any_of(found.begin(), found.end(),
                                             [](const Problem& p) { return p.entry == f::archive_file && !p.warning; });
    // For example, a folder named vorx.cfg is reported by look_at and leaves the config empty, so
    // check_config adds "missing"; that second problem is removed here.
    problems.erase(std::remove_if(problems.begin(), problems.end(),
                                  [&](const Problem& p) {
                                      // Matching goes by the entry's exact name, and warnings do
                                      // not count: a linked vorx.cfg keeps both its mention and
                                      // its faults.
                                      for (const Problem& q : found)
                                          if (!q.warning && q.entry == p.entry) return true;
                                      return archive_refused && p.entry == f::archive_file;
                                  }),
                   problems.end());
}

// The directory itself: names the reader can never find, data outside the file.
void check_directory(const ArchiveReader& archive, std::vector<Problem>& out) {
    const std::vector<DirectoryRecord>& dir = archive.directory();
    // The first record that holds each name, which is the one the reader finds.
    std::map<std::string, size_t> seen;
    for (size_t i = 0; i < dir.size(); ++i) {
        const DirectoryRecord& r = dir[i];
        // A record without a name is labelled by its index, counted from 0; the contents table's
        // messages count records from 1.
        std::string label = r.name.empty() ? "record " + n(i) : r.name;
        if (r.name_length > max_entry_name)
            out.push_back({label, "name length " + n(r.name_length) + " in directory record " + n(i) + ": more than " +
                                      n(max_entry_name) + ", never found"});
        // This is tested on the name as stored, so "logo.raw" beside "LOGO.RAW" is reported here
        // and not as a duplicate below.
        if (std::any_of(r.name.begin(), r.name.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            out.push_back({label, "stored with lower-case letters: the reader asks in upper case and never finds it"});
        if (!archive.inside(r))
            out.push_back({label, "offset " + std::to_string(r.offset) + " and size " + std::to_string(r.size) +
                                      " lie outside the archive (" + n(archive.size()) + " bytes)"});
        if (!r.name.empty() && seen.count(r.name))
            out.push_back({label, "stored twice (records " + n(seen[r.name]) + " and " + n(i) +
                                      "): the reader only finds the first"});
        // emplace leaves an existing name alone, so copies at 2, 5 and 9 are reported as "2 and 5"
        // and "2 and 9", each against the first.
        seen.emplace(r.name, i);
    }
}

// An entry as the reader finds it, or a problem; its bytes up to `room` are read.
const DirectoryRecord* read_entry(const ArchiveReader& archive, const std::string& name, Bytes& data, uint64_t room,
                                  std::vector<Problem>& out) {
    // Null means that there is nothing to check further, whether the entry is missing or lies
    // outside the file; callers just return.
    const DirectoryRecord* r = archive.find(name);
    if (!r) {
        out.push_back({vorx::ascii_upper(name), "missing from the archive"});
        return nullptr;
    }
    if (!archive.inside(*r)) return nullptr;  // reported with the directory
    // A room of 0 serves callers that need just the directory record. Data may be shorter than the
    // entry, so sizes must be taken from the record.
    data = archive.read(*r, room);
    return r;
}

// The background may be anything from background_used_bytes to background_room_bytes, both ends
// included; for the other entries one byte more or less is a problem.
void check_entry_size(const RequiredEntry& req, const std::string& label, uint64_t size, std::vector<Problem>& out) {
    if (req.name == std::string(f::background_entry)) {
        if (size < f::background_used_bytes)
            out.push_back({label, n(size) + " bytes: the page background needs " + n(f::background_used_bytes) + " (" +
                                      n(f::background_rows_bytes / 640) + " rows of 640 pixels, then " +
                                      n((f::background_used_bytes - f::background_rows_bytes) / 320) +
                                      " rows of 320)"});
        else if (size > f::background_room_bytes)
            out.push_back(
                {label, n(size) + " bytes: more than the " + n(f::background_room_bytes) + " the reader loads"});
    } else if (size != req.size) {
        out.push_back({label, n(size) + " bytes, the reader reads " + n(req.size)});
    }
}

// The glyphs the reader draws where nothing is written: empty.
void check_font(const std::string& label, const Bytes& data, std::vector<Problem>& out) {
    // Glyph g starts at byte glyph_bytes * g, without a bounds check, so the caller must have made
    // sure of the font's full size. Rows past glyph_rows_drawn may hold anything, as they are not
    // drawn.
    for (size_t g : {size_t(0), size_t(' ')})
        if (std::any_of(data.begin() + long(f::glyph_bytes * g),
                        data.begin() + long(f::glyph_bytes * g + f::glyph_rows_drawn),
                        [](uint8_t b) { return b != 0; }))
            out.push_back({label, g == 0 ? "glyph 0 is not empty: the reader draws it wherever a page holds no text"
                                         : "glyph 32 (space) is not empty"});
}

// The first intensity the colour table cannot take.
void check_palette(const std::string& label, const Bytes& data, std::vector<Problem>& out) {
    // Three bytes make one colour, so byte 50 belongs to colour 16 (50 / 3).
    for (size_t i = 0; i < data.size(); ++i)
        if (data[i] > f::max_intensity) {
            out.push_back({label, "colour " + n(i / 3) + " holds intensity " + n(data[i]) +
                                      ", the colour table takes 0.." + n(f::max_intensity)});
            // One report is enough: a palette in the wrong range would otherwise give a problem
            // for nearly every byte.
            return;
        }
}

void check_required_entry(const ArchiveReader& archive, const RequiredEntry& req, std::vector<Problem>& out) {
    Bytes data;
    const std::string name = req.name;
    // Only what is checked is read: the sizes come from the directory.
    const bool look_inside = name == f::font_entry || name == f::palette_entry || name == f::contents_entry;
    const DirectoryRecord* r = read_entry(archive, name, data, look_inside ? req.size : 0, out);
    if (!r) return;
    const uint64_t size = uint64_t(r->size);
    const std::string label = vorx::ascii_upper(name);
    check_entry_size(req, label, size, out);
    // The size test must stay in front: check_font indexes into the data, and a wrong size has
    // been reported already.
    if (name == f::font_entry && size == req.size) check_font(label, data, out);
    if (name == f::palette_entry && size == req.size) check_palette(label, data, out);
}

// A title picture: packed whole, within the 16 bits of size the reader takes, decoding to the
// picture and a palette of intensities it can show.
void check_title(const ArchiveReader& archive, const char* title, std::vector<Problem>& out) {
    Bytes data;
    // Up to 65535 bytes are read, the largest size that 16 bits can hold.
    const DirectoryRecord* r = read_entry(archive, title, data, title_size_bits, out);
    if (!r) return;
    const std::string label = vorx::ascii_upper(title);
    if (uint64_t(r->size) > title_size_bits)
        out.push_back({label, n(uint64_t(r->size)) + " bytes: the reader takes the size's low 16 bits and reads only " +
                                  n(uint64_t(r->size) & title_size_bits)});
    // Decodes what the reader would get, not the whole entry: for 70000 bytes that is 70000 &
    // 0xFFFF, or 4464.
    data.resize(size_t(uint64_t(r->size) & title_size_bits));
    bool complete = true;
    uint64_t length = 0;
    Bytes decoded = unpack(data, &complete, &length);
    // No return here: a picture cut short is usually of the wrong length too, and both problems
    // help to find the cause.
    if (!complete) out.push_back({label, "the last code is cut short"});
    // The palette is looked at only when the length is right, since its place is counted from
    // title_pixels in the decoded bytes.
    if (length != f::title_decoded_bytes)
        out.push_back({label, "decodes to " + n(length) + " bytes, not " + n(f::title_decoded_bytes) + " (" +
                                  n(f::title_width) + " x " + n(f::title_height) + " pixels, then " +
                                  n(f::title_palette_bytes) + " bytes of palette)"});
    else if (std::any_of(decoded.begin() + long(f::title_pixels), decoded.end(),
                         [](uint8_t v) { return v > f::max_intensity; }))
        out.push_back({label, "its palette holds intensities above " + n(f::max_intensity)});
}

// The code page the texts are in (recorded by the kit when it is not 852), for messages.
CodePage code_page_for_messages(const ArchiveReader& archive, std::vector<Problem>& out) {
    // The code page serves to spell titles in messages, so a bad record of it is a warning and the
    // check goes on.
    try {
        return read_code_page(archive);
    } catch (const KitError& e) {
        out.push_back({vorx::ascii_upper(code_page_entry),
                       std::string(e.what()) + ": titles are shown here as code page 852", true});
        return CodePage::cp852;
    }
}

// A title without the spaces that pad it.
std::string unpadded(const std::string& title) { return std::string(vorx::trim_end(title, " ")); }

// "record 12 (\"Title\")": a record of the contents table in a message.
std::string record_place(const StoredRecord& r, size_t k, CodePage page) {
    const std::string title = unpadded(r.title);
    // k counts from 0 and the message from 1, so index 11 is "record 12"; a title of spaces leaves
    // the number alone.
    return "record " + n(k + 1) + (title.empty() ? "" : " (\"" + decode_to_utf8(page, title) + "\")");
}

// The two lengths are judged separately, so one record can give two problems, and the article
// lookup still follows.
void check_field_lengths(const StoredRecord& r, const std::string& where, std::vector<Problem>& out) {
    if (r.title_length > contents_field_chars)
        out.push_back({f::contents_entry,
                       where + ": title length " + n(r.title_length) + ", more than " + n(f::contents_field_chars)});
    if (r.name_length > contents_field_chars)
        out.push_back({f::contents_entry, where + ": entry name length " + n(r.name_length) + ", more than " +
                                              n(f::contents_field_chars)});
}

// The entry an article record opens, or a problem saying why the reader finds none; an entry
// larger than the reader holds is a problem too.
const DirectoryRecord* check_article_entry(const ArchiveReader& archive, const StoredRecord& r,
                                           const std::string& where, std::vector<Problem>& out) {
    const std::string name = r.name();
    // Stays null for a missing, overlong or unknown name. The lookup is assigned inside the third
    // condition so that the size test after it can use the result.
    const DirectoryRecord* a = nullptr;
    if (name.empty()) {
        out.push_back({f::contents_entry, where + ": no entry name"});
    } else if (name.size() > max_entry_name) {
        out.push_back({f::contents_entry, where + ": entry name " + quoted_text(name) + " has " + n(name.size()) +
                                              " characters, the archive holds at most " + n(max_entry_name) +
                                              ": never found"});
    } else if (!(a = archive.find(name))) {
        out.push_back({f::contents_entry, where + ": article " + quoted_text(name) + " is not in the archive"});
    } else if (a->size > int32_t(f::text_bytes)) {
        out.push_back({vorx::ascii_upper(name), std::to_string(a->size) + " bytes: an article holds at most " +
                                                    n(f::text_bytes) + " (" + n(f::text_bytes / f::text_page_bytes) +
                                                    " pages)"});
    }
    // An article that is too large is returned as well, so it still counts in the summary.
    return a;
}

// The contents table's records and the articles they name; the layout's warnings after them.
void check_contents(const ArchiveReader& archive, const std::vector<StoredRecord>& records, CodePage page,
                    MagazineSummary& sum, std::vector<Problem>& out) {
    std::set<std::string> articles_seen;
    for (size_t k = 0; k < records.size(); ++k) {
        const StoredRecord& r = records[k];
        const std::string where = record_place(r, k, page);
        check_field_lengths(r, where, out);
        if (r.is_article()) {
            const DirectoryRecord* a = check_article_entry(archive, r, where, out);
            // The order matters: a null entry must not be touched, and a name enters the set once,
            // in upper case, so several records for one article count it once. An empty article is
            // not counted.
            if (a && articles_seen.insert(vorx::ascii_upper(r.name())).second && a->size > 0) {
                ++sum.articles;
                // Rounds up: one byte past a full page makes two pages, an exact page stays one.
                sum.pages += int((uint64_t(a->size) + f::text_page_bytes - 1) / f::text_page_bytes);
            }
        }
        // An article counts even without a title, as it can still be opened; other records count
        // when their title is more than spaces.
        if (r.is_article() || !unpadded(r.title).empty()) ++sum.lines_used;
    }
    // Warnings carry an index from 0, so 1 is added to agree with record_place.
    for (const LayoutWarning& w : layout_warnings(contents_layout(records, archive), page))
        out.push_back({f::contents_entry, "record " + n(w.record + 1) + ": " + w.message, true});
}

}  // namespace

std::string MagazineSummary::line() const {
    return n(uint64_t(articles)) + " article" + (articles == 1 ? "" : "s") + ", " + n(uint64_t(pages)) + " page" +
           (pages == 1 ? "" : "s") + ", " + n(uint64_t(lines_used)) + " of " + n(f::contents_records) +
           " contents lines used; music: " + music;
}

bool has_fault(const std::vector<Problem>& problems) {
    // An empty list has no fault.
    return std::any_of(problems.begin(), problems.end(), [](const Problem& p) { return !p.warning; });
}

std::vector<Problem> check_magazine(const fs::path& folder, MagazineSummary* summary) {
    std::error_code ec;
    // The summary is left untouched on this path.
    if (!fs::is_directory(folder, ec)) return {{folder.string(), "not a folder"}};
    std::vector<Problem> found;
    const MagazineFolder files = read_folder(folder, found);
    std::vector<Problem> out = check_magazine(files, summary);
    // Runs before the lists are joined; afterwards the folder's own problems would match
    // themselves and be removed.
    drop_reported(out, found);
    found.insert(found.end(), out.begin(), out.end());
    return found;
}

std::vector<Problem> check_magazine(const MagazineFolder& folder, MagazineSummary* summary) {
    std::vector<Problem> out;
    MagazineSummary sum;
    check_config(folder, out);
    sum.music = check_module(folder, out);
    // Set early for the returns below: without an archive or a readable contents table the caller
    // still gets the music text, with counts of 0.
    if (summary) *summary = sum;
    if (!folder.archive) {
        out.push_back({f::archive_file, "missing: every entry of the magazine is missing"});
        return out;
    }
    const ArchiveReader& archive = *folder.archive;
    // Comes before the entries because read_entry says nothing about one that lies outside the
    // archive and relies on this report.
    check_directory(archive, out);
    for (const RequiredEntry& req : required_entries) check_required_entry(archive, req, out);
    for (const char* title : title_entries) check_title(archive, title, out);
    // Needed before the contents, whose messages quote titles.
    const CodePage page = code_page_for_messages(archive, out);
    Bytes table;
    if (!read_entry(archive, f::contents_entry, table, f::contents_bytes, out)) return out;
    check_contents(archive, read_contents_table(table), page, sum, out);
    // Written again now that check_contents has filled in the counts.
    if (summary) *summary = sum;
    return out;
}

}  // namespace kit
