#include "kit/magazine/build.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "common/module_limits.h"
#include "kit/formats/archive_writer.h"
#include "kit/formats/article_text.h"
#include "kit/formats/config_writer.h"
#include "kit/formats/contents_table.h"
#include "kit/formats/module_check.h"
#include "kit/formats/pictures.h"
#include "kit/magazine/check.h"
#include "kit/magazine/contents_layout.h"
#include "kit/magazine/font.h"

namespace kit {

namespace fs = std::filesystem;

namespace {

struct ManifestValue {
    std::string value;
    int line = 0;
};

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::map<std::string, ManifestValue> read_manifest(const fs::path& file) {
    static const std::set<std::string> known = {
        "font",     "palette", "logo",         "background", "panel", "sections", "title1", "title2",        "contents",
        "articles", "music",   "sound_device", "rate_value", "dma",   "irq",      "port",   "colour_scheme",
    };
    Bytes bytes = read_file(file, text_source_limit);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::map<std::string, ManifestValue> values;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        line = trim(line);
        if (line.empty()) continue;
        std::string where = file.string() + ": line " + std::to_string(number) + ": ";
        size_t eq = line.find('=');
        if (eq == std::string::npos) throw KitError(where + "expected key = value");
        std::string key = trim(line.substr(0, eq));
        std::string value = trim(line.substr(eq + 1));
        if (!known.count(key)) throw KitError(where + "unknown key " + printable(key));
        if (values.count(key)) throw KitError(where + printable(key) + " given twice");
        if (value.empty()) throw KitError(where + printable(key) + " has no value");
        values[key] = {value, number};
    }
    return values;
}

bool is_png(const Bytes& b) { return b.size() >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G'; }

std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    std::string x;
    while (in >> x) w.push_back(x);
    return w;
}

// The file of an article in the articles folder: the entry name itself, or the one file whose
// name differs from it in letter case only.
fs::path find_article(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    if (fs::exists(folder / name, ec)) return folder / name;
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return s;
    };
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (lower(e.path().filename().string()) == lower(name)) return e.path();
    return {};
}

}  // namespace

MagazineFiles build_magazine(const fs::path& manifest_path, std::vector<std::string>& warnings) {
    fs::path manifest = fs::is_directory(manifest_path) ? manifest_path / "magazine.txt" : manifest_path;
    std::map<std::string, ManifestValue> m = read_manifest(manifest);
    const fs::path base = manifest.parent_path().empty() ? fs::path(".") : manifest.parent_path();
    std::string missing;
    for (const char* key :
         {"font", "palette", "logo", "background", "panel", "sections", "title1", "title2", "contents", "articles"})
        if (!m.count(key)) missing += std::string(missing.empty() ? "" : ", ") + key;
    if (!missing.empty()) throw KitError(manifest.string() + ": no " + missing);

    auto path_of = [&](const std::string& key) { return base / m.at(key).value; };
    auto at_line = [&](const std::string& key, const std::string& what) {
        return KitError(manifest.string() + ": line " + std::to_string(m.at(key).line) + ": " + what);
    };
    std::vector<Entry> entries;

    // Font.
    // The font entry as it stands (4096 bytes), or a font to convert as 'vorxkit font' does.
    Bytes font = read_file(path_of("font"), max_font_file_bytes);
    if (font.size() != vorx::format::font_bytes) {
        try {
            BitmapFont source = read_font_source(font, path_of("font").string());
            MagazineFont converted = make_magazine_font({{path_of("font").string(), source}});
            for (const std::string& c : converted.missing)
                warnings.push_back(path_of("font").string() + ": no glyph for " + c);
            font = converted.entry;
        } catch (const KitError& e) {
            throw at_line("font", std::string(e.what()) + " (a font entry is 4096 bytes: 256 glyphs of 16 bytes)");
        }
    }
    entries.push_back({"fnt.fnt", font});

    // Palette, then the 16-colour pictures against it.
    Palette16 palette = read_palette_source(path_of("palette"));
    for (const std::string& w : palette_warnings(palette)) warnings.push_back(path_of("palette").string() + ": " + w);
    entries.push_back({"ega.pal", palette_entry(palette)});

    auto picture = [&](const std::string& key, PictureKind kind) {
        fs::path file = path_of(key);
        Bytes bytes = read_file(file);
        if (!is_png(bytes)) return bytes;
        ColourReport report;
        Bytes entry;
        try {
            entry = picture_to_entry(kind, decode_picture_png(bytes, file.string(), kind), palette, report);
        } catch (const KitError& e) {
            throw at_line(key, e.what());
        }
        std::string s = report.summary(file.string());
        if (!s.empty()) warnings.push_back(s);
        return entry;
    };
    entries.push_back({"logo.raw", picture("logo", PictureKind::logo)});
    entries.push_back({"szp.raw", picture("background", PictureKind::background)});
    entries.push_back({"dol.raw", picture("panel", PictureKind::panel)});
    {
        std::vector<std::string> files = words(m.at("sections").value);
        if (files.size() == 1) {
            Bytes bytes = read_file(base / files[0]);
            if (is_png(bytes)) {
                entries.push_back({"dzial.raw", picture("sections", PictureKind::sections)});
            } else {
                entries.push_back({"dzial.raw", bytes});
            }
        } else if (files.size() == 6) {
            std::vector<Image> six;
            for (const std::string& f : files) {
                try {
                    six.push_back(decode_picture_png(read_file(base / f), (base / f).string(), PictureKind::sections));
                } catch (const KitError& e) {
                    throw at_line("sections", e.what());
                }
            }
            ColourReport report;
            try {
                entries.push_back({"dzial.raw", sections_to_entry(six, palette, report)});
            } catch (const KitError& e) {
                throw at_line("sections", e.what());
            }
            std::string s = report.summary("section pictures");
            if (!s.empty()) warnings.push_back(s);
        } else {
            throw at_line("sections", "one picture of 320 x 300 or six of 320 x 50");
        }
    }
    entries.push_back({"mag.adp", picture("title1", PictureKind::title)});
    entries.push_back({"vorx.adp", picture("title2", PictureKind::title)});

    // Contents and articles.
    fs::path contents_file = path_of("contents");
    Bytes contents_text = read_file(contents_file, text_source_limit);
    std::vector<ContentsRecord> records;
    try {
        records = parse_contents(std::string(contents_text.begin(), contents_text.end()));
    } catch (const KitError& e) {
        throw KitError(contents_file.string() + ": " + e.what());
    }
    entries.push_back({"artspis.dat", build_contents_table(records)});
    const fs::path articles = path_of("articles");
    if (!fs::is_directory(articles)) throw at_line("articles", articles.string() + " is not a folder");
    std::map<std::string, size_t> article_sizes;  // by upper-cased entry name
    for (const ContentsRecord& r : records) {
        if (!r.is_article()) continue;
        std::string key = r.file_name;
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        if (article_sizes.count(key)) continue;
        fs::path source = find_article(articles, r.file_name);
        if (source.empty())
            throw KitError(contents_file.string() + ": line " + std::to_string(r.source_line) + ": no article " +
                           (articles / r.file_name).string());
        Bytes text = read_file(source, text_source_limit);
        try {
            entries.push_back({r.file_name, make_article(std::string(text.begin(), text.end()))});
        } catch (const KitError& e) {
            throw KitError(source.string() + ": " + e.what());
        }
        article_sizes[key] = entries.back().data.size();
    }
    std::vector<LayoutRecord> layout;
    for (const ContentsRecord& r : records) {
        LayoutRecord lr;
        lr.kind = r.file_name == keyword_empty     ? LayoutRecord::blank
                  : r.file_name == keyword_heading ? LayoutRecord::heading
                                                   : LayoutRecord::article;
        lr.title = r.title;
        if (lr.kind == LayoutRecord::article) {
            std::string key = r.file_name;
            std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::toupper(c)); });
            lr.empty_article = article_sizes[key] == 0;
        }
        layout.push_back(lr);
    }
    for (const LayoutWarning& w : layout_warnings(layout)) {
        const int line = records[w.record].source_line;
        warnings.push_back(contents_file.string() + (line ? ": line " + std::to_string(line) : std::string()) + ": " +
                           w.message);
    }

    // Configuration and music.
    Config config;
    const std::pair<const char*, uint16_t*> fields[] = {
        {"sound_device", &config.sound_device},
        {"rate_value", &config.rate_value},
        {"dma", &config.dma_channel},
        {"irq", &config.irq_number},
        {"port", &config.io_port},
        {"colour_scheme", &config.colour_scheme},
    };
    if (!m.count("rate_value")) config.rate_value = 0;  // set below from the device
    for (auto& [key, field] : fields)
        if (m.count(key)) {
            try {
                *field = uint16_t(parse_number(m.at(key).value, 0xFFFF, key));
            } catch (const KitError& e) {
                throw at_line(key, e.what());
            }
        }
    if (!m.count("rate_value")) config.rate_value = setup_rate_for(config.sound_device);
    MagazineFiles files;
    files.archive = build_archive(entries);
    auto cfg = config_bytes(config);
    files.config.assign(cfg.begin(), cfg.end());
    if (m.count("music")) {
        const fs::path music = path_of("music");
        const uint64_t size = InputFile(music).size();
        if (size <= machine::module_size_limit) files.module = read_file(music, size);
        ModuleInfo info = examine_module(files.module, size);
        if (!info.playable) throw at_line("music", music.string() + ": not playable: " + info.reason);
    }
    if (config.sound_device != 0 && files.module.empty())
        throw KitError(manifest.string() + ": sound_device " + std::to_string(config.sound_device) +
                       " plays music, and no music is given");
    return files;
}

void write_magazine(const MagazineFiles& files, const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder)) throw KitError(folder.string() + ": cannot make the folder");
    std::string pattern = (folder / ".vorxkit-build-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) throw KitError(folder.string() + ": cannot write there");
    const fs::path staging = name.data();
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code e;
            fs::remove_all(dir, e);
        }
    } cleanup{staging};

    write_file_atomic(staging / "vorx.AVD", files.archive);
    write_file_atomic(staging / "vorx.cfg", files.config);
    if (!files.module.empty()) write_file_atomic(staging / "simply.mod", files.module);
    std::vector<Problem> problems = check_magazine(staging);
    if (has_fault(problems)) {
        std::string text = "the magazine would not read well, nothing written:";
        for (const Problem& p : problems)
            if (!p.warning) text += "\n  " + p.line();
        throw KitError(text);
    }
    for (const char* f : {"vorx.AVD", "vorx.cfg", "simply.mod"}) {
        if (!fs::exists(staging / f)) continue;
        fs::rename(staging / f, folder / f, ec);
        if (ec) throw KitError((folder / f).string() + ": cannot write: " + ec.message());
    }
}

}  // namespace kit
