#include "kit/magazine/build.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
#include "kit/formats/page_language.h"
#include "kit/formats/pictures.h"
#include "kit/magazine/check.h"
#include "kit/magazine/contents_layout.h"
#include "kit/magazine/font.h"
#include "kit/magazine/source_paths.h"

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
        "font",   "palette",  "logo",          "background", "panel",        "sections",   "title1",
        "title2", "contents", "articles",      "music",      "sound_device", "rate_value", "dma",
        "irq",    "port",     "colour_scheme", "code_page",  "language",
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
        // language.ENTRY: the language of one article.
        if (!known.count(key) && key.rfind("language.", 0) != 0)
            throw KitError(where + "unknown key " + quoted_text(key));
        if (values.count(key)) throw KitError(where + quoted_text(key) + " given twice");
        if (value.empty()) throw KitError(where + quoted_text(key) + " has no value");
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

    auto at_line = [&](const std::string& key, const std::string& what) {
        return KitError(manifest.string() + ": line " + std::to_string(m.at(key).line) + ": " + what);
    };
    auto inside = [&](const std::string& key, const std::string& value) {
        try {
            return source_file(base, value);
        } catch (const KitError& e) {
            throw at_line(key, e.what());
        }
    };
    auto path_of = [&](const std::string& key) { return inside(key, m.at(key).value); };
    CodePage page = CodePage::cp852;
    if (m.count("code_page")) {
        auto named = parse_code_page(m.at("code_page").value);
        if (!named)
            throw at_line("code_page", "code_page is 852 or mazovia, not " + quoted_text(m.at("code_page").value));
        page = *named;
    }
    std::vector<Entry> entries;

    // Font.
    // The font entry as it stands (4096 bytes), or a font to convert as 'vorxkit font' does.
    Bytes font = read_file(path_of("font"), max_font_file_bytes);
    if (font.size() != vorx::format::font_bytes) {
        try {
            BitmapFont source = read_font_source(font, path_of("font").string(), page);
            MagazineFont converted = make_magazine_font({{path_of("font").string(), source}}, page);
            for (const std::string& c : converted.missing)
                warnings.push_back(path_of("font").string() + ": no glyph for " + c);
            if (!converted.missing_polish.empty())
                warnings.push_back(path_of("font").string() + ": " + converted.polish_warning());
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
            Bytes bytes = read_file(inside("sections", files[0]));
            if (is_png(bytes)) {
                entries.push_back({"dzial.raw", picture("sections", PictureKind::sections)});
            } else {
                entries.push_back({"dzial.raw", bytes});
            }
        } else if (files.size() == 6) {
            std::vector<Image> six;
            for (const std::string& f : files) {
                try {
                    const fs::path file = inside("sections", f);
                    six.push_back(decode_picture_png(read_file(file), file.string(), PictureKind::sections));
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
    std::vector<EncodeReport> reports{EncodeReport(contents_file.string())};  // every text's characters
    try {
        records = parse_contents(std::string(contents_text.begin(), contents_text.end()), page, reports.back());
    } catch (const KitError& e) {
        throw KitError(contents_file.string() + ": " + e.what());
    }
    entries.push_back({"artspis.dat", build_contents_table(records)});
    const fs::path articles = path_of("articles");
    if (!fs::is_directory(articles)) throw at_line("articles", articles.string() + " is not a folder");
    std::map<std::string, size_t> article_sizes;  // by upper-cased entry name
    std::map<std::string, fs::path> article_sources;
    for (const ContentsRecord& r : records) {
        if (!r.is_article()) continue;
        std::string key = r.file_name;
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        if (article_sizes.count(key)) continue;
        fs::path source = find_article(articles, r.file_name);
        if (source.empty())
            throw KitError(contents_file.string() + ": line " + std::to_string(r.source_line) + ": no article " +
                           (articles / r.file_name).string());
        if (key == stored_name(language_entry) &&
            std::any_of(m.begin(), m.end(), [](const auto& kv) { return kv.first.rfind("language", 0) == 0; }))
            throw KitError(contents_file.string() + ": line " + std::to_string(r.source_line) + ": the entry name " +
                           language_entry + " holds the languages of the pages: give the article another name");
        if (page != CodePage::cp852 && key == stored_name(code_page_entry))
            throw KitError(contents_file.string() + ": line " + std::to_string(r.source_line) + ": the entry name " +
                           code_page_entry + " holds the magazine's code page: give the article another name");
        check_inside_source(base, source);
        Bytes text = read_file(source, text_source_limit);
        reports.emplace_back(source.string());
        try {
            entries.push_back({r.file_name, make_article(std::string(text.begin(), text.end()), page, reports.back())});
        } catch (const KitError& e) {
            throw KitError(source.string() + ": " + e.what());
        }
        article_sizes[key] = entries.back().data.size();
        article_sources[key] = source;
    }
    for (const EncodeReport& report : reports)
        if (auto w = report.substitutes_warning(page)) warnings.push_back(*w);
    throw_if_unmapped(reports);
    if (page != CodePage::cp852) entries.push_back({code_page_entry, code_page_entry_bytes(page)});
    // The languages of the pages made of the texts (the export's), when the manifest gives any.
    PageLanguages languages;
    bool any_language = false;
    for (const auto& [key, value] : m) {
        if (key != "language" && key.rfind("language.", 0) != 0) continue;
        any_language = true;
        auto tag = parse_language_tag(value.value);
        if (!tag) throw at_line(key, quoted_text(value.value) + " is not a language tag (pl, en, en-GB, ...)");
        if (key == "language") {
            languages.magazine = *tag;
            continue;
        }
        std::string name = key.substr(9);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        if (!article_sizes.count(name))
            throw at_line(key, "the contents name no article " + quoted_text(key.substr(9)));
        languages.articles[name] = *tag;
    }
    if (any_language) entries.push_back({language_entry, language_entry_bytes(languages)});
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
    for (const LayoutWarning& w : layout_warnings(layout, page)) {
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
    if (m.count("sound_device") && !setup_writes_device(config.sound_device))
        throw at_line("sound_device",
                      "sound_device " + std::to_string(config.sound_device) +
                          " is not a device the setup writes (0 for no music, or 1, 2, 3, 4, 6, 7): the reader would "
                          "pass it on to the player as it stands");
    if (!m.count("rate_value")) config.rate_value = setup_rate_for(config.sound_device);
    MagazineFiles files;
    files.article_sources = article_sources;
    files.code_page = page;
    files.archive = build_archive(entries);
    auto cfg = config_bytes(config);
    files.config.assign(cfg.begin(), cfg.end());
    if (m.count("music")) {
        const fs::path music = path_of("music");
        const uint64_t size = InputFile(music).size();
        if (size <= machine::module_size_limit) files.module = read_file(music, size);
        ModuleInfo info = examine_module(files.module, size);
        if (!info.playable)
            throw at_line("music", music.string() + ": not playable: " + info.reason +
                                       (info.next_step.empty() ? "" : "; " + info.next_step));
    }
    if (config.sound_device != 0 && files.module.empty())
        throw KitError(manifest.string() + ": sound_device " + std::to_string(config.sound_device) +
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
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return s;
    };
    for (const std::string& name : names) {
        bool ours = false;
        for (const char* f : magazine_outputs) ours = ours || lower(name) == lower(f);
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

void write_magazine(const MagazineFiles& files, const fs::path& folder) {
    // Checked before the folder is touched: a magazine that would not read well is never written.
    {
        MagazineFolder made;
        made.config = files.config;
        made.archive = ArchiveReader::in_memory(files.archive);
        if (!files.module.empty()) made.module = files.module;
        std::vector<Problem> problems = check_magazine(made);
        if (has_fault(problems)) {
            std::string text = "the magazine would not read well, nothing written:";
            for (const Problem& p : problems)
                if (!p.warning) text += "\n  " + p.line();
            throw KitError(text);
        }
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder)) throw KitError(folder.string() + ": cannot make the folder");

    // One build at a time in a folder: the lock is held from before the staging folder is made
    // until the last file is in place and the folder synced.
    FolderLock lock(folder, true, true);
    if (!lock.held()) throw KitError(folder.string() + ": cannot lock the folder: " + std::strerror(errno));
    remove_left_staging(folder);

    // Every target a plain file or nothing, before anything is made.
    for (const char* f : magazine_outputs) {
        struct stat st {};
        if (::lstat((folder / f).c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw KitError((folder / f).string() + ": not a plain file; refusing to replace it");
    }

    std::string pattern = (folder / (std::string(staging_prefix) + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) throw KitError(folder.string() + ": cannot write there: " + std::strerror(errno));
    const fs::path staging = name.data();
    FolderLock own(staging, true, false);  // marks it as a running build's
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

    // The files in the folder now are kept (linked, or copied where links cannot be made) beside
    // the new ones, so that a move that fails puts back those moved before it.
    struct Output {
        std::string name;
        bool is_new = false;  // made by this build (else: removed by it)
        bool had_old = false;
        bool moved = false;
    };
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
    auto put_back = [&] {
        for (const Output& o : outputs) {
            if (!o.moved) continue;
            if (o.had_old)
                ::rename((staging / ("old-" + o.name)).c_str(), (folder / o.name).c_str());
            else
                ::unlink((folder / o.name).c_str());
        }
    };
    for (Output& o : outputs) {
        const int r = o.is_new ? ::rename((staging / o.name).c_str(), (folder / o.name).c_str())
                               : ::unlink((folder / o.name).c_str());
        if (r != 0) {
            const int err = errno;
            put_back();
            throw KitError((folder / o.name).string() + ": cannot " + (o.is_new ? "write" : "remove") + ": " +
                           std::strerror(err));
        }
        o.moved = true;
    }
    if (const int err = sync_folder(folder))
        throw KitError(folder.string() +
                       ": the magazine is in place, but the folder cannot be flushed: " + std::strerror(err));
}

}  // namespace kit
