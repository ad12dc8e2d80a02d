#include "kit/preview/preview.h"

#include <stdlib.h>

#include <algorithm>
#include <map>

#include "common/archive_reader.h"
#include "common/code_page.h"
#include "common/magazine_format.h"
#include "kit/formats/contents_table.h"
#include "kit/formats/png_image.h"
#include "kit/magazine/build.h"
#include "kit/magazine/check.h"
#include "kit/magazine/contents_layout.h"
#include "kit/preview/preview_plan.h"
#include "kit/preview/preview_sheet.h"
#include "kit/preview/reader_run.h"
#include "kit/site/site_output.h"

namespace kit {

namespace fs = std::filesystem;
namespace f = vorx::format;

namespace {

struct TemporaryFolder {
    fs::path path;
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "vorxkit-preview-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw KitError("cannot make a temporary folder in " + pattern);
        path = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

std::string trimmed_title(const std::string& title, CodePage page) {
    std::string t = title;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    const size_t b = t.find_first_not_of(' ');
    return decode_to_utf8(page, b == std::string::npos ? std::string() : t.substr(b));
}

// "007-czytaj-1.png": the record, the entry's name as a file name, the page from 1.
std::string article_file(const PlannedPage& p) {
    std::string stem = p.entry.substr(0, p.entry.find('.'));
    for (char& c : stem)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    char number[16];
    std::snprintf(number, sizeof number, "%03d", p.record + 1);
    return std::string(number) + "-" + stem + "-" + std::to_string(p.page + 1) + ".png";
}

// One page cut from a picture of the reading screen, as a palette PNG of its colours.
Bytes cut_page(const Image& shot, int side, const std::string& name) {
    if (shot.width != 640 || shot.height != 350)
        throw KitError(name + ": a picture of " + std::to_string(shot.width) + " x " + std::to_string(shot.height) +
                       ", not the reading screen's 640 x 350");
    std::vector<Rgb> palette;
    std::map<Rgb, uint8_t> index;
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(preview_page_width) * preview_page_height);
    for (int y = 0; y < preview_page_height; ++y)
        for (int x = 0; x < preview_page_width; ++x) {
            const Rgb c = shot.at(side * preview_page_width + x, preview_page_top + y);
            auto it = index.find(c);
            if (it == index.end()) {
                if (palette.size() == 256) throw KitError(name + ": more than 256 colours on a page");
                it = index.emplace(c, uint8_t(palette.size())).first;
                palette.push_back(c);
            }
            pixels.push_back(it->second);
        }
    return encode_png_indexed(preview_page_width, preview_page_height, pixels, palette);
}

bool holds(const fs::path& folder, const char* name) {
    std::error_code ec;
    return fs::exists(folder / name, ec);
}

}  // namespace

PreviewResult make_preview(const PreviewRequest& request) {
    if (request.reader.empty())
        throw KitError("no reader to run: vorx is neither beside vorxkit nor on PATH (build it, or install it)");
    TemporaryFolder temp;
    const fs::path magazine = temp.path / "magazine", shots = temp.path / "shots";
    fs::create_directories(magazine);
    fs::create_directories(shots);

    // The magazine: built from its sources, or copied from its folder.
    const fs::path& source = request.source;
    std::error_code ec;
    const bool is_folder = fs::is_directory(source, ec);
    if (!is_folder && !fs::exists(source, ec))
        throw KitError(source.string() +
                       ": no such folder: give a source folder (magazine.txt) or a magazine folder "
                       "(vorx.AVD)");
    if (is_folder && !holds(source, "magazine.txt") && !holds(source, f::archive_file))
        throw KitError(source.string() + ": neither a source folder (no magazine.txt) nor a magazine (no vorx.AVD)");
    const bool from_sources = !is_folder || holds(source, "magazine.txt");
    Sheet sheet;
    std::vector<std::string> build_warnings;
    std::vector<Problem> problems;
    std::map<std::string, fs::path> article_sources;
    if (from_sources) {
        MagazineFiles files = build_magazine(source, build_warnings);
        write_magazine(files, magazine);
        article_sources = files.article_sources;
        sheet.made_from = "Built from the sources in " + source.string() + " and read by " + request.reader.string() +
                          ", as vorxkit build and the reader make and show it.";
    } else {
        problems = check_magazine(source);
        for (const char* name : {f::archive_file, f::config_file})
            if (!holds(source, name)) throw KitError(source.string() + ": no " + name + ": not a magazine to read");
        for (const char* name : {f::archive_file, f::config_file}) fs::copy_file(source / name, magazine / name);
        sheet.made_from = "The magazine in " + source.string() + ", as " + request.reader.string() + " shows it.";
    }
    sheet.title = fs::absolute(source).lexically_normal().filename().string();
    if (sheet.title.empty() || sheet.title == "magazine.txt")
        sheet.title = fs::absolute(source).lexically_normal().parent_path().filename().string();

    // What the contents name, and the plan that pictures it.
    ArchiveReader archive = ArchiveReader::open(magazine / f::archive_file);
    CodePage page = CodePage::cp852;
    try {
        page = read_code_page(archive);
    } catch (const KitError&) {
        // The check names the entry; the titles are shown as code page 852.
    }
    const DirectoryRecord* table_record = archive.find(f::contents_entry);
    if (!table_record) throw KitError(source.string() + ": the archive holds no contents table (artspis.dat)");
    const std::vector<StoredRecord> records = read_contents_table(archive.read(*table_record, f::contents_bytes));
    const PreviewPlan plan = plan_preview(records, [&](const std::string& name) -> std::optional<uint64_t> {
        const DirectoryRecord* r = archive.find(name);
        if (!r || !archive.inside(*r)) return std::nullopt;
        return uint64_t(std::max<int32_t>(r->size, 0));
    });
    const int total = int(plan.pages.size());

    // The reader takes the pictures.
    const fs::path script = temp.path / "preview.script";
    write_file_atomic(script, Bytes(plan.script.begin(), plan.script.end()));
    ReaderRun run = run_reader_headless(request.reader, magazine, script, shots, [&](size_t files) {
        if (!request.progress) return;
        // A picture is complete once the next one is begun, or the reader has ended.
        const int done = int(std::count_if(plan.pages.begin(), plan.pages.end(),
                                           [&](const PlannedPage& p) { return size_t(p.shot + 1) < files; }));
        request.progress("pictured", done, total);
    });
    if (run.exit_code != 0) {
        std::string why = run.error;
        while (!why.empty() && why.back() == '\n') why.pop_back();
        throw KitError(request.reader.string() + " stopped with exit code " + std::to_string(run.exit_code) +
                       " before the last page" + (why.empty() ? std::string() : ": " + why));
    }

    // Each page cut from its picture, with the warnings that concern it.
    std::vector<LayoutRecord> layout;
    for (const StoredRecord& r : records) {
        LayoutRecord lr;
        lr.kind = r.starts_with(keyword_empty)     ? LayoutRecord::blank
                  : r.starts_with(keyword_heading) ? LayoutRecord::heading
                                                   : LayoutRecord::article;
        lr.title = r.title;
        if (lr.kind == LayoutRecord::article) {
            const DirectoryRecord* a = r.name().empty() ? nullptr : archive.find(r.name());
            lr.empty_article = a && a->size == 0;
        }
        layout.push_back(lr);
    }
    std::map<int, std::vector<std::string>> contents_warnings;
    for (const LayoutWarning& w : layout_warnings(layout, page)) {
        contents_warnings[int(w.record / f::text_page_lines)].push_back(w.message);
        // The build said it too, naming the contents file's line: said once, here.
        build_warnings.erase(std::remove_if(build_warnings.begin(), build_warnings.end(),
                                            [&](const std::string& b) {
                                                return b.size() > w.message.size() &&
                                                       b.compare(b.size() - w.message.size(), w.message.size(),
                                                                 w.message) == 0;
                                            }),
                             build_warnings.end());
    }
    std::map<std::string, std::vector<std::string>> article_warnings;  // by upper-cased entry
    for (const std::string& w : build_warnings) {
        bool placed = false;
        for (const auto& [entry, file] : article_sources)
            if (w.rfind(file.string() + ": ", 0) == 0) {
                article_warnings[entry].push_back(w.substr(file.string().size() + 2));
                placed = true;
            }
        if (!placed) sheet.warnings.push_back(w);
    }
    for (const Problem& p : problems) {
        if (p.entry == f::contents_entry && p.warning) continue;  // the layout's, on their pages
        bool placed = false;
        for (const PlannedPage& planned : plan.pages)
            if (planned.kind == PlannedPage::Kind::article && upper(planned.entry) == upper(p.entry) && p.warning) {
                article_warnings[upper(planned.entry)].push_back(p.message);
                placed = true;
                break;
            }
        if (!placed) (p.warning ? sheet.warnings : sheet.faults).push_back(p.line());
    }
    for (const std::string& name : plan.absent)
        if (from_sources) sheet.faults.push_back("the contents name " + name + ", which the archive lacks");

    std::unique_ptr<SiteOutput> out = open_output(request.output, "vorxkit preview");
    int decoded = -1;  // the picture in hand: pages come a picture or two at a time
    Image picture;
    PreviewResult result;
    SheetSection contents{"Contents", "contents", {}};
    std::vector<SheetSection> articles;
    int done = 0;
    for (const PlannedPage& p : plan.pages) {
        if (p.shot != decoded) {
            const fs::path file = shots / shot_name(p.shot);
            picture = decode_png(read_file(file), file.string());
            decoded = p.shot;
        }
        SheetPage sp;
        if (p.kind == PlannedPage::Kind::contents) {
            sp.file = "contents-" + std::to_string(p.contents_page) + ".png";
            sp.label = "Contents page " + std::to_string(p.contents_page);
            sp.warnings = contents_warnings[p.contents_page];
            contents.pages.push_back(sp);
            ++result.contents_pages;
        } else {
            sp.file = article_file(p);
            sp.label = "Page " + std::to_string(p.page + 1) + " of " + std::to_string(p.pages);
            if (p.page == 0) {
                sp.warnings = article_warnings[upper(p.entry)];
                articles.push_back({trimmed_title(records[size_t(p.record)].title, page) + " (" + p.entry + ")",
                                    "record-" + std::to_string(p.record + 1),
                                    {}});
                ++result.articles;
            }
            articles.back().pages.push_back(sp);
            ++result.article_pages;
        }
        out->put(sp.file, cut_page(picture, p.side, sp.file));
        result.warnings += sp.warnings.size();
        if (request.progress) request.progress("written", ++done, total);
    }
    sheet.sections.push_back(contents);
    sheet.sections.insert(sheet.sections.end(), articles.begin(), articles.end());
    result.warnings += sheet.warnings.size() + sheet.faults.size();
    out->put("index.html", sheet_html(sheet));
    out->commit();
    return result;
}

}  // namespace kit
