#include "kit/magazine/build.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "common/ascii_text.h"
#include "common/magazine_format.h"
#include "common/module_limits.h"
#include "kit/formats/archive_writer.h"
#include "kit/formats/article_text.h"
#include "kit/formats/colour_reduction.h"
#include "kit/formats/config_writer.h"
#include "kit/formats/contents_table.h"
#include "kit/formats/disk_faults.h"
#include "kit/formats/hyphenation.h"
#include "kit/formats/issue_info.h"
#include "kit/formats/module_check.h"
#include "kit/formats/own_folder.h"
#include "kit/formats/page_language.h"
#include "kit/formats/pictures.h"
#include "kit/magazine/build_record.h"
#include "kit/magazine/check.h"
#include "kit/magazine/contents_layout.h"
#include "kit/magazine/font.h"
#include "kit/magazine/font_code_page.h"
#include "kit/magazine/source_paths.h"

namespace kit {

namespace fs = std::filesystem;

namespace {

struct ManifestValue {
    std::string value;
    int line = 0;
};
using Manifest = std::map<std::string, ManifestValue>;

Manifest read_manifest(const fs::path& file) {
    static const std::set<std::string> known = {
        "font",   "palette",        "logo",          "background", "panel",        "sections",   "title1",
        "title2", "contents",       "articles",      "music",      "sound_device", "rate_value", "dma",
        "irq",    "port",           "colour_scheme", "code_page",  "language",     "typography", "hyphenate",
        "dither", "font_code_page", "title",         "number",     "date",
    };
    std::istringstream in(text_without_mark(read_file(file, text_source_limit)));
    Manifest values;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        line = std::string(vorx::trim(line));
        if (line.empty()) continue;
        std::string where = file.string() + ": line " + std::to_string(number) + ": ";
        size_t eq = line.find('=');
        if (eq == std::string::npos) throw KitError(where + "expected key = value");
        const std::string key(vorx::trim(std::string_view(line).substr(0, eq)));
        const std::string value(vorx::trim(std::string_view(line).substr(eq + 1)));
        // language.ENTRY: the language of one article.
        if (!known.count(key) && key.rfind("language.", 0) != 0)
            throw KitError(where + "unknown key " + quoted_text(key));
        if (values.count(key)) throw KitError(where + quoted_text(key) + " given twice");
        if (value.empty()) throw KitError(where + quoted_text(key) + " has no value");
        values[key] = {value, number};
    }
    return values;
}

// A manifest as the build reads it: its values, the folder its paths are relative to, and the
// code page it names for the texts.
struct Sources {
    fs::path manifest;
    fs::path base;
    Manifest values;
    CodePage page = CodePage::cp852;
    CodePage font_page = CodePage::cp852;  // the code page the font entry is drawn in
    Typesetting typesetting;
    ColourMapping mapping = ColourMapping::nearest;
};

bool given(const Sources& s, const std::string& key) { return s.values.count(key) != 0; }
const std::string& value_of(const Sources& s, const std::string& key) { return s.values.at(key).value; }

KitError at_line(const Sources& s, const std::string& key, const std::string& what) {
    return KitError(s.manifest.string() + ": line " + std::to_string(s.values.at(key).line) + ": " + what);
}

// A file the value of `key` names (or one of the files it names), inside the source folder.
fs::path inside(const Sources& s, const std::string& key, const std::string& value) {
    try {
        return source_file(s.base, value);
    } catch (const KitError& e) {
        throw at_line(s, key, e.what());
    }
}

fs::path path_of(const Sources& s, const std::string& key) { return inside(s, key, value_of(s, key)); }

CodePage code_page_of(const Sources& s, const std::string& key) {
    if (!given(s, key)) return CodePage::cp852;
    auto named = parse_code_page(value_of(s, key));
    if (!named) throw at_line(s, key, key + " is 852 or mazovia, not " + quoted_text(value_of(s, key)));
    return *named;
}

// A key whose value is one of two words: the first gives true. `otherwise` without the key.
bool one_of_two(const Sources& s, const std::string& key, const char* first, const char* second, bool otherwise) {
    if (!given(s, key)) return otherwise;
    const std::string value = vorx::ascii_lower(value_of(s, key));
    if (value == first || value == second) return value == first;
    throw at_line(s, key, key + " is " + first + " or " + second + ", not " + quoted_text(value_of(s, key)));
}

// How the texts are set and the pictures mapped: the Polish typesetter's rules unless
// `typography = plain`, hyphenation with `hyphenate = yes`, dithering with `dither = yes`.
void read_options(Sources& s) {
    s.typesetting.one_letter_words = one_of_two(s, "typography", "polish", "plain", true);
    if (one_of_two(s, "hyphenate", "yes", "no", false)) {
        try {
            s.typesetting.hyphenation = &polish_hyphenation();
        } catch (const KitError& e) {
            throw at_line(s, "hyphenate", e.what());
        }
    }
    s.mapping = one_of_two(s, "dither", "yes", "no", false) ? ColourMapping::dithered : ColourMapping::nearest;
}

// The manifest (a folder holding magazine.txt, or the file), with every key a magazine needs.
Sources read_sources(const fs::path& manifest_path) {
    Sources s;
    s.manifest = fs::is_directory(manifest_path) ? manifest_path / "magazine.txt" : manifest_path;
    s.values = read_manifest(s.manifest);
    s.base = s.manifest.parent_path().empty() ? fs::path(".") : s.manifest.parent_path();
    std::string missing;
    for (const char* key :
         {"font", "palette", "logo", "background", "panel", "sections", "title1", "title2", "contents", "articles"})
        if (!given(s, key)) missing += std::string(missing.empty() ? "" : ", ") + key;
    if (!missing.empty()) throw KitError(s.manifest.string() + ": no " + missing);
    s.page = code_page_of(s, "code_page");
    s.font_page = code_page_of(s, "font_code_page");
    read_options(s);
    return s;
}

// Tells a PNG from a finished entry by the start of its signature. The decoder checks the whole
// signature, so a damaged PNG is reported and not packed as raw bytes.
bool is_png(const Bytes& b) { return b.size() >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G'; }

// Splits at white space, so a file name with a space in it counts as two names.
std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    std::string x;
    while (in >> x) w.push_back(x);
    return w;
}

// The font entry as it stands (4096 bytes; its glyphs moved to the texts' code page when it is
// drawn in the other, saying so in a note), or a font to convert as 'vorxkit font' does.
Bytes font_entry(const Sources& s, std::vector<std::string>& warnings, std::vector<std::string>& notes, bool& moved) {
    const fs::path file = path_of(s, "font");
    Bytes font = read_file(file, max_font_file_bytes);
    moved = false;
    auto move = [&](const Bytes& entry) {
        if (s.font_page == s.page) return entry;
        moved = true;
        notes.push_back(file.string() + ": the glyphs moved from " + code_page_title(s.font_page) + " to " +
                        code_page_title(s.page) +
                        ", the texts' code page (font_code_page = " + code_page_name(s.font_page) + ")");
        return move_font_glyphs(entry, s.font_page, s.page).entry;
    };
    if (font.size() == vorx::format::font_bytes) return move(font);
    try {
        // A sheet's cells stand in the font's code page; other fonts name their characters.
        const CodePage order = is_png(font) ? s.font_page : s.page;
        BitmapFont source = read_font_source(font, file.string(), order);
        MagazineFont converted = make_magazine_font({{file.string(), source}}, order);
        for (const std::string& c : converted.missing) warnings.push_back(file.string() + ": no glyph for " + c);
        if (!converted.missing_polish.empty()) warnings.push_back(file.string() + ": " + converted.polish_warning());
        return move(converted.entry);
    } catch (const KitError& e) {
        throw at_line(s, "font", std::string(e.what()) + " (a font entry is 4096 bytes: 256 glyphs of 16 bytes)");
    }
}

// The 16 colours the pictures are mapped to.
Palette16 palette_of(const Sources& s, std::vector<std::string>& warnings) {
    const fs::path file = path_of(s, "palette");
    Palette16 palette = read_palette_source(file);
    for (const std::string& w : palette_warnings(palette)) warnings.push_back(file.string() + ": " + w);
    return palette;
}

// One line when a picture mapped to the nearest colours shows a gradient in bands.
void add_banding_warning(const Sources& s, const Image& image, const Palette16& palette, const std::string& what,
                         std::vector<std::string>& warnings) {
    if (s.mapping != ColourMapping::nearest) return;
    if (const size_t colours = banding_colours(image, palette))
        warnings.push_back(what + ": a gradient of " + std::to_string(colours) +
                           " colours the palette lacks shows in bands; dither = yes mixes the palette's colours for "
                           "them");
}

// A picture's entry from the file `key` names: a PNG mapped to the palette, or any other file
// as it stands.
Bytes picture_entry(const Sources& s, const std::string& key, const fs::path& file, PictureKind kind,
                    const Palette16& palette, std::vector<std::string>& warnings) {
    Bytes bytes = read_file(file);
    if (!is_png(bytes)) {
        // A file named as a PNG is meant as one: never taken as an entry as it stands.
        if (vorx::ascii_lower(file.extension().string()) == ".png")
            throw at_line(s, key, file.string() + ": not a PNG file");
        return bytes;
    }
    ColourReport report;
    report.palette = "the palette " + path_of(s, "palette").string();
    Bytes entry;
    try {
        const Image image = decode_picture_png(bytes, file.string(), kind);
        entry = picture_to_entry(kind, image, palette, report, s.mapping);
        if (kind != PictureKind::title) add_banding_warning(s, image, palette, file.string(), warnings);
    } catch (const KitError& e) {
        throw at_line(s, key, e.what());
    }
    std::string summary = report.summary(file.string());
    if (!summary.empty()) warnings.push_back(summary);
    return entry;
}

// The section pictures: one file (a PNG of 320 x 300, or the entry as it stands) or six PNGs of
// 320 x 50.
Bytes sections_entry(const Sources& s, const Palette16& palette, std::vector<std::string>& warnings) {
    const std::vector<std::string> files = words(value_of(s, "sections"));
    if (files.size() == 1)
        return picture_entry(s, "sections", inside(s, "sections", files[0]), PictureKind::sections, palette, warnings);
    if (files.size() != 6) throw at_line(s, "sections", "one picture of 320 x 300 or six of 320 x 50");
    std::vector<Image> six;
    for (const std::string& name : files) {
        try {
            const fs::path file = inside(s, "sections", name);
            six.push_back(decode_picture_png(read_file(file), file.string(), PictureKind::sections));
        } catch (const KitError& e) {
            throw at_line(s, "sections", e.what());
        }
    }
    ColourReport report;
    report.palette = "the palette " + path_of(s, "palette").string();
    Bytes entry;
    try {
        entry = sections_to_entry(six, palette, report, s.mapping);
    } catch (const KitError& e) {
        throw at_line(s, "sections", e.what());
    }
    for (size_t i = 0; i < six.size(); ++i)
        add_banding_warning(s, six[i], palette, inside(s, "sections", files[i]).string(), warnings);
    std::string summary = report.summary("section pictures");
    if (!summary.empty()) warnings.push_back(summary);
    return entry;
}

// The pictures of the screens, in the palette's colours.
void add_pictures(const Sources& s, const Palette16& palette, std::vector<Entry>& entries,
                  std::vector<std::string>& warnings) {
    auto picture = [&](const std::string& key, PictureKind kind) {
        return picture_entry(s, key, path_of(s, key), kind, palette, warnings);
    };
    entries.push_back({"logo.raw", picture("logo", PictureKind::logo)});
    entries.push_back({"szp.raw", picture("background", PictureKind::background)});
    entries.push_back({"dol.raw", picture("panel", PictureKind::panel)});
    entries.push_back({"dzial.raw", sections_entry(s, palette, warnings)});
    entries.push_back({"mag.adp", picture("title1", PictureKind::title)});
    entries.push_back({"vorx.adp", picture("title2", PictureKind::title)});
}

// The contents and the articles it names, as the build made them.
struct Texts {
    fs::path contents_file;
    std::vector<ContentsRecord> records;
    Bytes table;                                      // artspis.dat
    std::map<std::string, size_t> article_sizes;      // by upper-cased entry name
    std::map<std::string, fs::path> article_sources;  // the same
    TypesetCounts typeset;                            // what the typesetting rules did
};

KitError at_contents_line(const Texts& t, const ContentsRecord& r, const std::string& what) {
    return KitError(t.contents_file.string() + ": line " + std::to_string(r.source_line) + ": " + what);
}

std::vector<ContentsRecord> contents_records(const fs::path& file, CodePage page, EncodeReport& report) {
    const std::string text = text_without_mark(read_file(file, text_source_limit));
    try {
        return parse_contents(text, page, report);
    } catch (const KitError& e) {
        throw KitError(file.string() + ": " + e.what());
    }
}

// The file of an article in the articles folder: the entry name itself, or the one file whose
// name differs from it in letter case only.
fs::path find_article(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    if (fs::exists(folder / name, ec)) return folder / name;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (vorx::ascii_lower(e.path().filename().string()) == vorx::ascii_lower(name)) return e.path();
    return {};
}

bool names_languages(const Sources& s) {
    return std::any_of(s.values.begin(), s.values.end(),
                       [](const auto& kv) { return kv.first.rfind("language", 0) == 0; });
}

// Entry names the kit writes entries of its own under, refused for an article.
void check_article_name(const Sources& s, const Texts& t, const ContentsRecord& r, const std::string& key) {
    if (key == stored_name(language_entry) && names_languages(s))
        throw at_contents_line(t, r,
                               std::string("the entry name ") + language_entry +
                                   " holds the languages of the pages: give the article another name");
    if (s.page != CodePage::cp852 && key == stored_name(code_page_entry))
        throw at_contents_line(t, r,
                               std::string("the entry name ") + code_page_entry +
                                   " holds the magazine's code page: give the article another name");
}

// Each article the contents name, once, from its text in the articles folder.
void add_articles(const Sources& s, Texts& t, std::vector<Entry>& entries, std::vector<EncodeReport>& reports) {
    const fs::path articles = path_of(s, "articles");
    if (!fs::is_directory(articles)) throw at_line(s, "articles", articles.string() + " is not a folder");
    for (const ContentsRecord& r : t.records) {
        if (!r.is_article()) continue;
        const std::string key = vorx::ascii_upper(r.file_name);
        if (t.article_sizes.count(key)) continue;
        const fs::path source = find_article(articles, r.file_name);
        if (source.empty()) throw at_contents_line(t, r, "no article " + (articles / r.file_name).string());
        check_article_name(s, t, r, key);
        check_inside_source(s.base, source);
        const std::string text = text_without_mark(read_file(source, text_source_limit));
        reports.emplace_back(source.string());
        try {
            entries.push_back({r.file_name, make_article(text, s.page, reports.back(), s.typesetting, &t.typeset)});
        } catch (const KitError& e) {
            throw KitError(source.string() + ": " + e.what());
        }
        t.article_sizes[key] = entries.back().data.size();
        t.article_sources[key] = source;
    }
}

// The contents table, the articles, and the code page entry when the texts are not in 852;
// every character the code page lacks is a fault, every one written as its nearest a warning.
Texts add_texts(const Sources& s, std::vector<Entry>& entries, std::vector<std::string>& warnings) {
    Texts t;
    t.contents_file = path_of(s, "contents");
    std::vector<EncodeReport> reports{EncodeReport(t.contents_file.string())};
    t.records = contents_records(t.contents_file, s.page, reports.back());
    t.table = build_contents_table(t.records);
    entries.push_back({"artspis.dat", t.table});
    add_articles(s, t, entries, reports);
    for (const EncodeReport& report : reports)
        if (auto w = report.substitutes_warning(s.page)) warnings.push_back(*w);
    throw_if_unmapped(reports);
    if (s.page != CodePage::cp852) entries.push_back({code_page_entry, code_page_entry_bytes(s.page)});
    return t;
}

// The languages of the pages made of the texts (the export's), when the manifest gives any.
std::optional<Bytes> languages_entry(const Sources& s, const Texts& t) {
    PageLanguages languages;
    bool any_language = false;
    for (const auto& [key, value] : s.values) {
        if (key != "language" && key.rfind("language.", 0) != 0) continue;
        any_language = true;
        auto tag = parse_language_tag(value.value);
        if (!tag) throw at_line(s, key, quoted_text(value.value) + " is not a language tag (pl, en, en-GB, ...)");
        if (key == "language") {
            languages.magazine = *tag;
            continue;
        }
        const std::string name = vorx::ascii_upper(key.substr(9));
        if (!t.article_sizes.count(name))
            throw at_line(s, key, "the contents name no article " + quoted_text(key.substr(9)));
        languages.articles[name] = *tag;
    }
    if (!any_language) return std::nullopt;
    return language_entry_bytes(languages);
}

// The issue's title, number and date for the pages made of it, when the manifest gives any.
std::optional<Bytes> issue_info_entry(const Sources& s) {
    IssueInfo info;
    for (auto [key, field] : {std::pair{"title", &info.title}, {"number", &info.number}, {"date", &info.date}}) {
        if (!given(s, key)) continue;
        const std::string& value = value_of(s, key);
        if (std::string(key) == "date") {
            if (!parse_issue_date(value))
                throw at_line(s, key, quoted_text(value) + " is not a date (YYYY, YYYY-MM or YYYY-MM-DD)");
        } else if (std::string fault = issue_text_fault(key, value); !fault.empty()) {
            throw at_line(s, key, fault);
        }
        *field = value;
    }
    if (info.empty()) return std::nullopt;
    return issue_entry_bytes(info);
}

// What the contents show in a way the editor hardly meant, naming the contents file's lines.
void add_layout_warnings(const Texts& t, CodePage page, std::vector<std::string>& warnings) {
    const std::vector<LayoutRecord> layout =
        contents_layout(read_contents_table(t.table), [&](const std::string& entry) {
            auto size = t.article_sizes.find(vorx::ascii_upper(entry));
            return size != t.article_sizes.end() && size->second == 0;
        });
    for (const LayoutWarning& w : layout_warnings(layout, page)) {
        const int line = t.records[w.record].source_line;
        warnings.push_back(t.contents_file.string() + (line ? ": line " + std::to_string(line) : std::string()) + ": " +
                           w.message);
    }
}

// A font moved to the texts' code page must have a glyph for every character they use: the
// characters it lacks are named, and the build fails.
void check_moved_font(const Sources& s, const std::vector<Entry>& entries, const Texts& t) {
    std::set<uint8_t> used;
    for (const ContentsRecord& r : t.records) used.insert(r.title.begin(), r.title.end());
    for (const Entry& e : entries)
        if (t.article_sizes.count(vorx::ascii_upper(e.name)))
            for (uint8_t b : e.data)
                if (b != '\r' && b != '\n') used.insert(b);
    const std::u32string missing = characters_without_glyph(entries.front().data, s.page, used);
    if (missing.empty()) return;
    throw at_line(s, "font",
                  path_of(s, "font").string() + ", drawn in " + code_page_title(s.font_page) + ", has no glyph for " +
                      std::to_string(missing.size()) + (missing.size() == 1 ? " character" : " characters") +
                      " the texts use in " + code_page_title(s.page) + ": " + character_list(missing) +
                      " (draw them on a sheet of vorxkit font --back, or write the texts without them)");
}

// vorx.cfg's fields: the manifest's, else the defaults (no music, the device's rate).
Config setup_of(const Sources& s) {
    Config config;
    const std::pair<const char*, uint16_t*> fields[] = {
        {"sound_device", &config.sound_device},
        {"rate_value", &config.rate_value},
        {"dma", &config.dma_channel},
        {"irq", &config.irq_number},
        {"port", &config.io_port},
        {"colour_scheme", &config.colour_scheme},
    };
    if (!given(s, "rate_value")) config.rate_value = 0;  // set below from the device
    for (auto& [key, field] : fields)
        if (given(s, key)) {
            try {
                *field = uint16_t(parse_number(value_of(s, key), 0xFFFF, key));
            } catch (const KitError& e) {
                throw at_line(s, key, e.what());
            }
        }
    if (given(s, "sound_device") && !setup_writes_device(config.sound_device))
        throw at_line(s, "sound_device",
                      "sound_device " + std::to_string(config.sound_device) +
                          " is not a device the setup writes (0 for no music, or 1, 2, 3, 4, 6, 7): the reader would "
                          "pass it on to the player as it stands");
    if (!given(s, "rate_value")) config.rate_value = setup_rate_for(config.sound_device);
    return config;
}

// simply.mod: the manifest's music as it stands, once the player is known to play it; nothing
// without music.
Bytes module_of(const Sources& s) {
    if (!given(s, "music")) return {};
    const fs::path music = path_of(s, "music");
    const uint64_t size = InputFile(music).size();
    Bytes module;
    if (size <= machine::module_size_limit) module = read_file(music, size);
    ModuleInfo info = examine_module(module, size);
    if (!info.playable)
        throw at_line(
            s, "music",
            music.string() + ": not playable: " + info.reason + (info.next_step.empty() ? "" : "; " + info.next_step));
    return module;
}

}  // namespace

MagazineFiles build_magazine(const fs::path& manifest_path, std::vector<std::string>& warnings) {
    const Sources s = read_sources(manifest_path);
    MagazineFiles files;
    std::vector<Entry> entries;
    bool font_moved = false;
    entries.push_back({"fnt.fnt", font_entry(s, warnings, files.notes, font_moved)});
    const Palette16 palette = palette_of(s, warnings);
    entries.push_back({"ega.pal", palette_entry(palette)});
    add_pictures(s, palette, entries, warnings);
    const Texts texts = add_texts(s, entries, warnings);
    files.notes.push_back(texts.typeset.summary(s.typesetting));
    if (font_moved) check_moved_font(s, entries, texts);
    if (std::optional<Bytes> languages = languages_entry(s, texts)) entries.push_back({language_entry, *languages});
    if (std::optional<Bytes> issue = issue_info_entry(s)) entries.push_back({issue_entry, *issue});
    add_layout_warnings(texts, s.page, warnings);
    const Config config = setup_of(s);
    files.article_sources = texts.article_sources;
    files.code_page = s.page;
    files.source_folder = s.base;
    files.archive = build_archive(entries);
    auto cfg = config_bytes(config);
    files.config.assign(cfg.begin(), cfg.end());
    files.module = module_of(s);
    if (config.sound_device != 0 && files.module.empty())
        throw KitError(s.manifest.string() + ": sound_device " + std::to_string(config.sound_device) +
                       " plays music, and no music is given");
    return files;
}

namespace {

const char* const magazine_outputs[] = {vorx::format::archive_file, vorx::format::config_file,
                                        vorx::format::module_file};

// The temporary files of write_file_atomic for the build's files, left in the folder itself by
// a kit stopped while it wrote one there (another command: the build writes in its staging folder).
bool is_left_temporary(const std::string& name) {
    for (const char* f : magazine_outputs) {
        const std::string prefix = temporary_prefix(f);
        // The six characters after the prefix are those mkstemp puts in place of its X's.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

}  // namespace

std::vector<Problem> foreign_files(const fs::path& folder) {
    std::vector<Problem> out;
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        bool ours = name == build_record_name;
        for (const char* f : magazine_outputs) ours = ours || vorx::ascii_lower(name) == vorx::ascii_lower(f);
        if (ours) continue;
        const bool owned = owned_by_a_running_process(folder / name);
        std::string what;
        if (is_staging_name(name)) {
            what = owned ? "the staging folder of a build running now"
                         : "a staging folder a build left when it was stopped; the next build into this folder "
                           "removes it";
        } else if (is_left_temporary(name)) {
            what = owned ? "a temporary file of the kit writing it now"
                         : "a temporary file the kit left when it was stopped; the next build into this folder "
                           "removes it";
        } else if (name.size() == 12 && name.compare(0, 6, ".vorx-") == 0) {
            what = owned ? "a temporary file of a reader saving its setup now"
                         : "a temporary file of the setup's save that a stopped reader left; the reader removes it "
                           "when it next starts here";
        } else {
            what = "not one of the magazine's files (vorx.AVD, vorx.cfg, simply.mod); the reader never reads it";
        }
        out.push_back({name, what, true});
    }
    return out;
}

bool is_staging_name(const std::string& name) {
    const std::string prefix = staging_prefix;
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

namespace {

// A magazine that would not read well is never written: refused before the folder is touched.
void refuse_unreadable(const MagazineFiles& files) {
    MagazineFolder made;
    made.config = files.config;
    made.archive = ArchiveReader::in_memory(files.archive);
    if (!files.module.empty()) made.module = files.module;
    std::vector<Problem> problems = check_magazine(made);
    if (!has_fault(problems)) return;
    std::string text = "the magazine would not read well, nothing written:";
    for (const Problem& p : problems)
        if (!p.warning) text += "\n  " + p.line();
    throw KitError(text);
}

// Whether `outer` is `inner` or one of the folders it lies in.
bool holds_or_is(const fs::path& outer, const fs::path& inner) {
    auto [end, rest] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return end == outer.end();
}

// The output folder is neither the source folder, nor inside it, nor a folder holding it: a
// build there would mix the magazine with its sources (and a source's simply.mod is the
// editor's music).
void refuse_source_folder(const fs::path& source, const fs::path& folder) {
    if (source.empty()) return;
    std::error_code ec;
    const fs::path s = fs::weakly_canonical(fs::absolute(source, ec), ec);
    const fs::path o = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    const std::string hint = "; build into a folder of its own beside it";
    if (s == o) throw KitError(folder.string() + ": the source folder itself" + hint);
    if (holds_or_is(s, o)) throw KitError(folder.string() + ": inside the source folder " + source.string() + hint);
    if (holds_or_is(o, s)) throw KitError(folder.string() + ": holds the source folder " + source.string() + hint);
}

void make_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder)) throw KitError(folder.string() + ": cannot make the folder");
}

// Every target a plain file or nothing, before anything is made.
void check_targets_are_plain(const fs::path& folder) {
    for (const std::string f : {magazine_outputs[0], magazine_outputs[1], magazine_outputs[2], build_record_name}) {
        struct stat st {};
        if (::lstat((folder / f).c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw KitError((folder / f).string() + ": not a plain file; refusing to replace it");
    }
}

// The names in the staging folder: the new files under their own, the records, and the files
// that stood in the folder before, kept to be put back.
std::string kept_name(const std::string& name) { return "old-" + name; }
constexpr char record_moving[] = "record-moving";
constexpr char record_done[] = "record-done";

// A build stopped while it moved its files in (its record says so, its staging folder is still
// there): the files that stood before put back, those it had moved in removed, its record too.
// With the folder's lock held, so no build is running here.
void put_back_stopped_build(const fs::path& folder) {
    const std::optional<BuildRecord> record = read_build_record(folder);
    if (!record || !record->moving || !is_staging_name(record->staging)) return;
    const fs::path staging = folder / record->staging;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(staging, ec))) return;
    std::set<std::string> names = {build_record_name};
    for (const RecordedFile& f : record->files) names.insert(f.name);
    for (const RecordedFile& f : record->before) names.insert(f.name);
    for (const std::string& name : names) {
        if (name.find('/') != std::string::npos) continue;
        const fs::path kept = staging / kept_name(name);
        output_step();
        if (fs::exists(fs::symlink_status(kept, ec)))
            ::rename(kept.c_str(), (folder / name).c_str());
        else
            ::unlink((folder / name).c_str());
    }
    sync_folder(folder);
}

// What builds stopped before their end left: a build half moved in put back, their staging
// folders and temporary files removed (none a running process locks).
void clear_stopped_builds(const fs::path& folder) {
    put_back_stopped_build(folder);
    remove_left_folders(folder, staging_prefix);
    std::error_code ec;
    std::vector<fs::path> left;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (is_left_temporary(it->path().filename().string())) left.push_back(it->path());
    for (const fs::path& p : left)
        if (fs::is_regular_file(fs::symlink_status(p, ec)) && !owned_by_a_running_process(p)) fs::remove(p, ec);
}

// One of the folder's names as the build replaces it.
struct Output {
    std::string name;
    std::string staged;  // the name in the staging folder it is moved in from; empty: removed
    bool had_old = false;
    bool moved = false;
};

// The folder's files after the build: its own, the record last; a simply.mod it no longer
// makes removed only where an earlier build wrote it, as it stands (else kept, with a warning).
std::vector<Output> plan_outputs(const MagazineFiles& files, const fs::path& folder,
                                 const std::optional<BuildRecord>& earlier, std::vector<std::string>& warnings) {
    std::error_code ec;
    auto stands = [&](const std::string& name) { return fs::exists(fs::symlink_status(folder / name, ec)); };
    std::vector<Output> outputs;
    outputs.push_back({build_record_name, record_moving, stands(build_record_name)});
    for (const char* f : magazine_outputs) {
        const bool made = f != std::string(vorx::format::module_file) || !files.module.empty();
        if (made) {
            outputs.push_back({f, f, stands(f)});
        } else if (stands(f)) {
            if (earlier && recorded_as_it_stands(*earlier, folder, f)) {
                outputs.push_back({f, "", true});
            } else {
                warnings.push_back((folder / f).string() +
                                   ": kept: this build has no music, and no build wrote this file here (with no "
                                   "sound device in vorx.cfg the reader leaves it unplayed)");
            }
        }
    }
    outputs.push_back({build_record_name, record_done, outputs.front().had_old});
    return outputs;
}

// The new files, written and flushed in the staging folder, and the two records: the one that
// says the files are being moved in (with what stood before), and the one once they are.
void write_staged(const MagazineFiles& files, const fs::path& folder, const fs::path& staging,
                  const std::vector<Output>& outputs) {
    BuildRecord done, moving;
    auto stage = [&](const char* name, const Bytes& bytes) {
        write_file_atomic(staging / name, bytes);
        done.files.push_back(recorded_file(name, bytes));
    };
    stage(vorx::format::archive_file, files.archive);
    stage(vorx::format::config_file, files.config);
    if (!files.module.empty()) stage(vorx::format::module_file, files.module);
    moving = done;
    moving.moving = true;
    moving.staging = staging.filename().string();
    for (const Output& o : outputs)
        if (o.name != build_record_name && o.had_old)
            if (std::optional<RecordedFile> now = standing_file(folder, o.name)) moving.before.push_back(*now);
    const std::string moving_text = record_text(moving), done_text = record_text(done);
    write_file_atomic(staging / record_moving, Bytes(moving_text.begin(), moving_text.end()));
    write_file_atomic(staging / record_done, Bytes(done_text.begin(), done_text.end()));
}

// The files in the folder now, kept (linked, or copied where links cannot be made) in the
// staging folder, so that a move that fails, or the next build after a stopped one, puts back
// those moved before it.
void keep_old_files(const std::vector<Output>& outputs, const fs::path& folder, const fs::path& staging) {
    std::error_code ec;
    for (const Output& o : outputs) {
        if (!o.had_old || fs::exists(staging / kept_name(o.name), ec)) continue;
        if (::link((folder / o.name).c_str(), (staging / kept_name(o.name)).c_str()) != 0) {
            fs::copy_file(folder / o.name, staging / kept_name(o.name), ec);
            if (ec)
                throw KitError((folder / o.name).string() + ": cannot keep it while it is replaced: " + ec.message());
        }
    }
    if (const int err = sync_folder(staging))
        throw KitError(staging.string() + ": cannot be flushed: " + std::strerror(err));
}

// The folder's files as they were before the moves made so far.
void put_back(const std::vector<Output>& outputs, const fs::path& folder, const fs::path& staging) {
    std::error_code ec;
    std::set<std::string> done;
    for (auto o = outputs.rbegin(); o != outputs.rend(); ++o) {
        if (!o->moved || !done.insert(o->name).second) continue;
        const fs::path kept = staging / kept_name(o->name);
        if (fs::exists(kept, ec))
            ::rename(kept.c_str(), (folder / o->name).c_str());
        else
            ::unlink((folder / o->name).c_str());
    }
}

// Each new file moved into the folder, each one the build no longer makes removed, the record
// first (saying the files are being moved) and last (saying they are in); on a failure, what was
// moved is put back.
void move_in(std::vector<Output>& outputs, const fs::path& folder, const fs::path& staging) {
    for (Output& o : outputs) {
        output_step();
        const int r = o.staged.empty() ? ::unlink((folder / o.name).c_str())
                                       : ::rename((staging / o.staged).c_str(), (folder / o.name).c_str());
        if (r != 0) {
            const int err = errno;
            put_back(outputs, folder, staging);
            throw KitError((folder / o.name).string() + ": cannot " + (o.staged.empty() ? "remove" : "write") + ": " +
                           std::strerror(err));
        }
        o.moved = true;
    }
}

}  // namespace

std::vector<std::string> write_magazine(const MagazineFiles& files, const fs::path& folder,
                                        const std::function<void()>& waiting) {
    refuse_unreadable(files);
    refuse_source_folder(files.source_folder, folder);
    make_folder(folder);
    // One build at a time in a folder: the lock is held from before the staging folder is made
    // until the last file is in place and the folder synced.
    FolderLock lock(folder, true, true, waiting);
    if (!lock.held()) throw KitError(folder.string() + ": cannot lock the folder: " + std::strerror(errno));
    clear_stopped_builds(folder);
    check_targets_are_plain(folder);
    std::vector<std::string> warnings;
    std::vector<Output> outputs = plan_outputs(files, folder, read_build_record(folder), warnings);
    OwnFolder staging(folder, staging_prefix);
    write_staged(files, folder, staging.path(), outputs);
    keep_old_files(outputs, folder, staging.path());
    move_in(outputs, folder, staging.path());
    if (const int err = sync_folder(folder))
        throw KitError(folder.string() +
                       ": the magazine is in place, but the folder cannot be flushed: " + std::strerror(err));
    return warnings;
}

}  // namespace kit
