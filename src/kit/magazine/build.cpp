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
#include "common/module_limits.h"
#include "kit/formats/archive_writer.h"
#include "kit/formats/article_text.h"
#include "kit/formats/colour_reduction.h"
#include "kit/formats/config_writer.h"
#include "kit/formats/contents_table.h"
#include "kit/formats/hyphenation.h"
#include "kit/formats/issue_info.h"
#include "kit/formats/module_check.h"
#include "kit/formats/page_language.h"
#include "kit/formats/pictures.h"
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
    Bytes bytes = read_file(file, text_source_limit);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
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

bool is_png(const Bytes& b) { return b.size() >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G'; }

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
    if (!is_png(bytes)) return bytes;
    ColourReport report;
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
    Bytes text = read_file(file, text_source_limit);
    try {
        return parse_contents(std::string(text.begin(), text.end()), page, report);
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
        Bytes text = read_file(source, text_source_limit);
        reports.emplace_back(source.string());
        try {
            entries.push_back({r.file_name, make_article(std::string(text.begin(), text.end()), s.page, reports.back(),
                                                         s.typesetting, &t.typeset)});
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

const char* const magazine_outputs[] = {"vorx.AVD", "vorx.cfg", "simply.mod"};

bool is_left_temporary(const std::string& name);

// Staging folders and temporary files of builds that ended without removing them (killed):
// removed. Called with
// the output folder's lock held, so no build is making one; one still locked is left alone.
void remove_left_staging(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> left;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (is_staging_name(it->path().filename().string()) || is_left_temporary(it->path().filename().string()))
            left.push_back(it->path());
    for (const fs::path& p : left) {
        const fs::file_status st = fs::symlink_status(p, ec);
        const bool staging = is_staging_name(p.filename().string());
        if ((staging ? !fs::is_directory(st) : !fs::is_regular_file(st)) || owned_by_a_running_process(p)) continue;
        fs::remove_all(p, ec);
    }
}

// The temporary files of write_file_atomic for the build's files, left in the folder itself by
// a kit stopped while it wrote one there (another command: the build writes in its staging folder).
bool is_left_temporary(const std::string& name) {
    for (const char* f : magazine_outputs) {
        const std::string prefix = temporary_prefix(f);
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
        bool ours = false;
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

FolderLock::FolderLock(const fs::path& folder, bool exclusive, bool wait) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    const int how = (exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
    int r;
    while ((r = ::flock(fd_, how)) != 0 && errno == EINTR) {}
    held_ = r == 0;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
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

void make_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder)) throw KitError(folder.string() + ": cannot make the folder");
}

// Every target a plain file or nothing, before anything is made.
void check_targets_are_plain(const fs::path& folder) {
    for (const char* f : magazine_outputs) {
        struct stat st {};
        if (::lstat((folder / f).c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw KitError((folder / f).string() + ": not a plain file; refusing to replace it");
    }
}

// A new staging folder in the folder.
fs::path make_staging(const fs::path& folder) {
    std::string pattern = (folder / (std::string(staging_prefix) + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) throw KitError(folder.string() + ": cannot write there: " + std::strerror(errno));
    return name.data();
}

// A folder removed with all it holds when the build ends, however it ends.
struct RemovedAtEnd {
    fs::path dir;
    ~RemovedAtEnd() {
        std::error_code e;
        fs::remove_all(dir, e);
    }
};

// The new files, written and flushed in the staging folder.
void write_staged(const MagazineFiles& files, const fs::path& staging) {
    write_file_atomic(staging / "vorx.AVD", files.archive);
    write_file_atomic(staging / "vorx.cfg", files.config);
    if (!files.module.empty()) write_file_atomic(staging / "simply.mod", files.module);
}

// One of the folder's files as the build replaces it.
struct Output {
    std::string name;
    bool is_new = false;  // made by this build (else: removed by it)
    bool had_old = false;
    bool moved = false;
};

// The files in the folder now, kept (linked, or copied where links cannot be made) in the
// staging folder beside the new ones, so that a move that fails puts back those moved before it.
std::vector<Output> keep_old_files(const fs::path& folder, const fs::path& staging) {
    std::error_code ec;
    std::vector<Output> outputs;
    for (const char* f : magazine_outputs) {
        Output o{f, fs::exists(staging / f)};
        o.had_old = fs::exists(fs::symlink_status(folder / f, ec));
        if (!o.is_new && !o.had_old) continue;
        if (o.had_old && ::link((folder / f).c_str(), (staging / ("old-" + o.name)).c_str()) != 0) {
            fs::copy_file(folder / f, staging / ("old-" + o.name), ec);
            if (ec) throw KitError((folder / f).string() + ": cannot keep it while it is replaced: " + ec.message());
        }
        outputs.push_back(o);
    }
    return outputs;
}

// The folder's files as they were before the moves made so far.
void put_back(const std::vector<Output>& outputs, const fs::path& folder, const fs::path& staging) {
    for (const Output& o : outputs) {
        if (!o.moved) continue;
        if (o.had_old)
            ::rename((staging / ("old-" + o.name)).c_str(), (folder / o.name).c_str());
        else
            ::unlink((folder / o.name).c_str());
    }
}

// Each new file moved into the folder, each one the build no longer makes removed; on a
// failure, what was moved is put back.
void move_in(std::vector<Output>& outputs, const fs::path& folder, const fs::path& staging) {
    for (Output& o : outputs) {
        const int r = o.is_new ? ::rename((staging / o.name).c_str(), (folder / o.name).c_str())
                               : ::unlink((folder / o.name).c_str());
        if (r != 0) {
            const int err = errno;
            put_back(outputs, folder, staging);
            throw KitError((folder / o.name).string() + ": cannot " + (o.is_new ? "write" : "remove") + ": " +
                           std::strerror(err));
        }
        o.moved = true;
    }
}

}  // namespace

void write_magazine(const MagazineFiles& files, const fs::path& folder) {
    refuse_unreadable(files);
    make_folder(folder);
    // One build at a time in a folder: the lock is held from before the staging folder is made
    // until the last file is in place and the folder synced.
    FolderLock lock(folder, true, true);
    if (!lock.held()) throw KitError(folder.string() + ": cannot lock the folder: " + std::strerror(errno));
    remove_left_staging(folder);
    check_targets_are_plain(folder);
    const fs::path staging = make_staging(folder);
    FolderLock own(staging, true, false);  // marks it as a running build's
    const RemovedAtEnd cleanup{staging};
    write_staged(files, staging);
    std::vector<Output> outputs = keep_old_files(folder, staging);
    move_in(outputs, folder, staging);
    if (const int err = sync_folder(folder))
        throw KitError(folder.string() +
                       ": the magazine is in place, but the folder cannot be flushed: " + std::strerror(err));
}

}  // namespace kit
