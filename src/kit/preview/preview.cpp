#include "kit/preview/preview.h"

#include <algorithm>
#include <map>

#include "common/archive_reader.h"
#include "common/ascii_text.h"
#include "common/code_page.h"
#include "common/magazine_format.h"
#include "common/reader_exit_codes.h"
#include "kit/formats/contents_table.h"
#include "kit/formats/png_image.h"
#include "kit/magazine/build.h"
#include "kit/magazine/check.h"
#include "kit/magazine/contents_layout.h"
#include "kit/preview/preview_plan.h"
#include "kit/preview/preview_sheet.h"
#include "kit/reader/reader_process.h"
#include "kit/reader/temporary_folder.h"
#include "kit/site/magazine_input.h"
#include "kit/site/reader_links.h"
#include "kit/site/shelf_site.h"
#include "kit/site/site_output.h"
#include "kit/site/web_text.h"

namespace kit {

namespace fs = std::filesystem;
namespace f = vorx::format;

namespace {

// The most of a magazine folder's vorx.cfg that is taken (the reader reads 12 bytes of it).
constexpr uint64_t config_read_limit = 64 << 10;

// "007-czytaj-1.png": the record, the entry's name as a file name, the page from 1.
std::string article_file(const PlannedPage& p) {
    std::string stem = p.entry.substr(0, p.entry.find('.'));
    for (char& c : stem)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    stem = vorx::ascii_lower(stem);
    char number[16];
    std::snprintf(number, sizeof number, "%03d", p.record + 1);
    return std::string(number) + "-" + stem + "-" + std::to_string(p.page + 1) + ".png";
}

// One page cut from a picture of the reading screen, as a palette PNG of its colours.
Bytes cut_page(const Image& shot, int side, const std::string& name) {
    // Checked before a pixel is taken, since the cutting positions below assume this screen size.
    if (shot.width != 640 || shot.height != 350)
        throw KitError(name + ": a picture of " + std::to_string(shot.width) + " x " + std::to_string(shot.height) +
                       ", not the reading screen's 640 x 350");
    // Colours get their palette number in the order they first appear from the top left; index
    // finds the number of a colour already met.
    std::vector<Rgb> palette;
    std::map<Rgb, uint8_t> index;
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(preview_page_width) * preview_page_height);
    for (int y = 0; y < preview_page_height; ++y)
        for (int x = 0; x < preview_page_width; ++x) {
            // side picks the page on the screen: 0 starts at the left edge, 1 one page width
            // further right.
            const Rgb c = shot.at(side * preview_page_width + x, preview_page_top + y);
            auto it = index.find(c);
            if (it == index.end()) {
                // Tested before a new colour is added: 256 colours use the numbers 0 to 255, and a
                // 257th would not fit the byte that holds a pixel.
                if (palette.size() == 256) throw KitError(name + ": more than 256 colours on a page");
                it = index.emplace(c, uint8_t(palette.size())).first;
                palette.push_back(c);
            }
            pixels.push_back(it->second);
        }
    return encode_png_indexed(preview_page_width, preview_page_height, pixels, palette);
}

// A failure to look counts as not there, so callers get false and not an exception.
bool holds(const fs::path& folder, const char* name) {
    std::error_code ec;
    return fs::exists(folder / name, ec);
}

// The magazine the reader is run on, and what making it said.
struct PreviewMagazine {
    bool from_sources = false;
    std::string made_from;                            // the sheet's line
    std::vector<std::string> build_warnings;          // the build's, from sources
    std::vector<Problem> problems;                    // the check's, from a magazine folder
    std::map<std::string, fs::path> article_sources;  // by upper-cased entry
};

// The magazine in folder: built from its sources, or copied from its folder.
PreviewMagazine make_magazine(const fs::path& source, const fs::path& reader, const fs::path& folder) {
    std::error_code ec;
    const bool is_folder = fs::is_directory(source, ec);
    if (!is_folder && !fs::exists(source, ec))
        throw KitError(source.string() +
                       ": no such folder: give a source folder (magazine.txt) or a magazine folder "
                       "(vorx.AVD)");
    if (is_folder && !holds(source, "magazine.txt") && !holds(source, f::archive_file))
        throw KitError(source.string() + ": neither a source folder (no magazine.txt) nor a magazine (no vorx.AVD)");
    PreviewMagazine made;
    made.from_sources = !is_folder || holds(source, "magazine.txt");
    if (made.from_sources) {
        MagazineFiles files = build_magazine(source, made.build_warnings);
        for (std::string& w : write_magazine(files, folder)) made.build_warnings.push_back(std::move(w));
        made.article_sources = files.article_sources;
        made.made_from = "Built from the sources in " + source.string() + " and read by " + reader.string() +
                         ", as vorxkit build and the reader make and show it.";
    } else {
        made.problems = check_magazine(source);
        for (const char* name : {f::archive_file, f::config_file})
            if (!holds(source, name)) throw KitError(source.string() + ": no " + name + ": not a magazine to read");
        // Within the reader's bounds before a byte is copied: it keeps no larger archive in
        // memory, and reads 12 bytes of the setup.
        for (const auto& [name, limit] :
             {std::pair{f::archive_file, default_read_limit}, std::pair{f::config_file, config_read_limit}}) {
            const uint64_t size = InputFile(source / name).size();
            if (size > limit)
                throw KitError((source / name).string() + ": " + std::to_string(size) + " bytes, more than the " +
                               std::to_string(limit >> 10) + " KiB the reader takes; not copied for a preview");
            write_file_atomic(folder / name, read_file(source / name, limit));
        }
        made.made_from = "The magazine in " + source.string() + ", as " + reader.string() + " shows it.";
    }
    return made;
}

// The sheet's title: the source's folder name.
std::string sheet_title(const fs::path& source) {
    std::string title = fs::absolute(source).lexically_normal().filename().string();
    if (title.empty() || title == "magazine.txt")
        title = fs::absolute(source).lexically_normal().parent_path().filename().string();
    return title;
}

// What the contents name: the table and the code page of its titles.
struct PreviewContents {
    std::vector<StoredRecord> records;
    CodePage page = CodePage::cp852;
};

PreviewContents read_contents(const ArchiveReader& archive, const fs::path& source) {
    PreviewContents contents;
    try {
        contents.page = read_code_page(archive);
    } catch (const KitError&) {
        // The check names the entry; the titles are shown as code page 852.
    }
    const DirectoryRecord* table_record = archive.find(f::contents_entry);
    if (!table_record) throw KitError(source.string() + ": the archive holds no contents table (artspis.dat)");
    contents.records = read_contents_table(archive.read(*table_record, f::contents_bytes));
    return contents;
}

PreviewPlan plan_pictures(const ArchiveReader& archive, const std::vector<StoredRecord>& records) {
    return plan_preview(records, [&](const std::string& name) -> std::optional<uint64_t> {
        const DirectoryRecord* r = archive.find(name);
        if (!r || !archive.inside(*r)) return std::nullopt;
        return uint64_t(std::max<int32_t>(r->size, 0));
    });
}

// The reader run on the magazine with the plan's script, its pictures in the folder shots.
void take_pictures(const PreviewRequest& request, const PreviewPlan& plan, const fs::path& magazine,
                   const fs::path& temp, const fs::path& shots) {
    ReaderCall call;
    call.reader = request.reader;
    call.magazine = magazine;
    call.script = temp / "preview.script";
    call.work = shots;
    call.errors = temp / "reader-errors.txt";
    call.mouse = false;
    call.player = false;
    write_file_atomic(call.script, Bytes(plan.script.begin(), plan.script.end()));
    const int total = int(plan.pages.size());
    const ReaderRun run = run_reader(call, [&](size_t files) {
        if (!request.progress) return;
        // A picture is complete once the next one is begun, or the reader has ended.
        const int done = int(std::count_if(plan.pages.begin(), plan.pages.end(),
                                           [&](const PlannedPage& p) { return size_t(p.shot + 1) < files; }));
        request.progress("pictured", done, total);
    });
    if (run.exit_code != vorx::reader_exit::finished) {
        std::string why = run.error;
        why = std::string(vorx::trim_end(why, "\n"));
        throw KitError(request.reader.string() + " stopped with exit code " + std::to_string(run.exit_code) +
                       " before the last page" + (why.empty() ? std::string() : ": " + why));
    }
}

// The web build to copy; nothing when none was wanted, or none was asked for and none is found
// (then `note` says why, for the sheet). KitError for a folder given that is not one.
std::optional<fs::path> web_reader(const PreviewRequest& request, std::string& note) {
    if (request.no_web_reader) return std::nullopt;
    if (!request.web.empty()) return find_web_build(request.web);
    try {
        return find_web_build({});
    } catch (const KitError& e) {
        note = std::string("The pages do not link to the web reader: ") + e.what() + ".";
        return std::nullopt;
    }
}

// The web reader's page and the magazine beside it, as the sheet's links find them.
const char* const web_reader_page = "reader/index.html";
const char* const magazine_from_web_reader = "../magazine/";

// For each page of the plan, the address of the web reader at the screen it was pictured on:
// the reader run again, with a mouse as in the browser, to each of those screens from its
// start. Empty where it could not be reached (`note` says why).
std::vector<std::string> page_links(const PreviewRequest& request, const PreviewPlan& plan, const fs::path& magazine,
                                    std::string& note) {
    std::vector<ArticlePlace> places;
    std::vector<std::pair<size_t, int>> place_of;  // each page's place and link
    std::map<int, size_t> article_place;           // by record
    for (const PlannedPage& p : plan.pages) {
        if (p.kind == PlannedPage::Kind::contents) {
            ArticlePlace contents;
            contents.contents_steps = steps_to(
                ContentsView(), [&](const ContentsView& v) { return shows_contents_page_clear(v, p.contents_page); });
            place_of.push_back({places.size(), 0});
            places.push_back(contents);
            continue;
        }
        if (!article_place.count(p.record)) {
            article_place[p.record] = places.size();
            places.push_back({p.record + 1, p.record / int(f::text_page_lines), p.record % int(f::text_page_lines),
                              turns_to_picture(p.pages - 1) + 1});
        }
        place_of.push_back({article_place[p.record], turns_to_picture(p.page)});
    }
    if (request.progress) request.progress("linked", 0, int(plan.pages.size()));
    const std::vector<std::vector<std::string>> found =
        place_links(request.reader, open_magazine(magazine), places, note);
    std::vector<std::string> links;
    for (const auto& [place, link] : place_of) {
        const std::vector<std::string>& queries = found[place];
        links.push_back(size_t(link) < queries.size()
                            ? reader_link(web_reader_page, magazine_from_web_reader, queries[size_t(link)])
                            : std::string());
    }
    if (request.progress) request.progress("linked", int(plan.pages.size()), int(plan.pages.size()));
    return links;
}

// The magazine's files beside the web reader.
void put_magazine(SiteOutput& out, const fs::path& magazine) {
    for (const char* name : {f::archive_file, f::config_file, f::module_file})
        if (holds(magazine, name)) out.put(std::string("magazine/") + name, read_file(magazine / name));
}

// The warnings by the page they concern: a contents page's, an article's first page's, the
// rest on the sheet (its warnings and faults).
struct PlacedWarnings {
    std::map<int, std::vector<std::string>> contents;          // by contents page
    std::map<std::string, std::vector<std::string>> articles;  // by upper-cased entry
};

PlacedWarnings place_warnings(PreviewMagazine& made, const PreviewPlan& plan, const std::vector<LayoutRecord>& layout,
                              CodePage page, Sheet& sheet) {
    PlacedWarnings placed;
    std::vector<std::string>& build_warnings = made.build_warnings;
    for (const LayoutWarning& w : layout_warnings(layout, page)) {
        placed.contents[int(w.record / f::text_page_lines)].push_back(w.message);
        // The build said it too, naming the contents file's line: said once, here.
        build_warnings.erase(std::remove_if(build_warnings.begin(), build_warnings.end(),
                                            [&](const std::string& b) {
                                                return b.size() > w.message.size() &&
                                                       b.compare(b.size() - w.message.size(), w.message.size(),
                                                                 w.message) == 0;
                                            }),
                             build_warnings.end());
    }
    for (const std::string& w : build_warnings) {
        bool is_article = false;
        for (const auto& [entry, file] : made.article_sources)
            if (w.rfind(file.string() + ": ", 0) == 0) {
                placed.articles[entry].push_back(w.substr(file.string().size() + 2));
                is_article = true;
            }
        if (!is_article) sheet.warnings.push_back(w);
    }
    for (const Problem& p : made.problems) {
        if (p.entry == f::contents_entry && p.warning) continue;  // the layout's, on their pages
        bool is_article = false;
        for (const PlannedPage& planned : plan.pages)
            if (planned.kind == PlannedPage::Kind::article &&
                vorx::ascii_upper(planned.entry) == vorx::ascii_upper(p.entry) && p.warning) {
                placed.articles[vorx::ascii_upper(planned.entry)].push_back(p.message);
                is_article = true;
                break;
            }
        if (!is_article) (p.warning ? sheet.warnings : sheet.faults).push_back(p.line());
    }
    for (const std::string& name : plan.absent)
        if (made.from_sources) sheet.faults.push_back("the contents name " + name + ", which the archive lacks");
    return placed;
}

// Each page cut from its picture into the output, with the sections of the sheet that show them.
PreviewResult write_pages(SiteOutput& out, const PreviewRequest& request, const PreviewPlan& plan,
                          const std::vector<std::string>& links, const fs::path& shots, const PreviewContents& contents,
                          PlacedWarnings& warnings, Sheet& sheet) {
    int decoded = -1;  // the picture in hand: pages come a picture or two at a time
    Image picture;
    PreviewResult result;
    SheetSection contents_section{"Contents", "contents", {}};
    std::vector<SheetSection> articles;
    int done = 0;
    for (size_t k = 0; k < plan.pages.size(); ++k) {
        const PlannedPage& p = plan.pages[k];
        if (p.shot != decoded) {
            const fs::path file = shots / shot_name(p.shot);
            picture = decode_png(read_file(file), file.string());
            decoded = p.shot;
        }
        SheetPage sp;
        if (k < links.size()) sp.reader = links[k];
        result.linked += !sp.reader.empty();
        if (p.kind == PlannedPage::Kind::contents) {
            sp.file = "contents-" + std::to_string(p.contents_page) + ".png";
            sp.label = "Contents page " + std::to_string(p.contents_page);
            sp.warnings = warnings.contents[p.contents_page];
            contents_section.pages.push_back(sp);
            ++result.contents_pages;
        } else {
            sp.file = article_file(p);
            sp.label = "Page " + std::to_string(p.page + 1) + " of " + std::to_string(p.pages);
            if (p.page == 0) {
                sp.warnings = warnings.articles[vorx::ascii_upper(p.entry)];
                articles.push_back(
                    {shown_title(contents.records[size_t(p.record)].title, contents.page) + " (" + p.entry + ")",
                     "record-" + std::to_string(p.record + 1),
                     {}});
                ++result.articles;
            }
            articles.back().pages.push_back(sp);
            ++result.article_pages;
        }
        out.put(sp.file, cut_page(picture, p.side, sp.file));
        result.warnings += sp.warnings.size();
        if (request.progress) request.progress("written", ++done, int(plan.pages.size()));
    }
    sheet.sections.push_back(contents_section);
    sheet.sections.insert(sheet.sections.end(), articles.begin(), articles.end());
    return result;
}

}  // namespace

PreviewResult make_preview(const PreviewRequest& request) {
    if (request.reader.empty())
        throw KitError("no reader to run: vorx is neither beside vorxkit nor on PATH (build it, or install it)");
    TemporaryFolder temp("preview");
    const fs::path magazine = temp.path() / "magazine", shots = temp.path() / "shots";
    fs::create_directories(magazine);
    fs::create_directories(shots);
    PreviewMagazine made = make_magazine(request.source, request.reader, magazine);
    Sheet sheet;
    sheet.made_from = made.made_from;
    sheet.title = sheet_title(request.source);
    const ArchiveReader archive = ArchiveReader::open(magazine / f::archive_file);
    const PreviewContents contents = read_contents(archive, request.source);
    const PreviewPlan plan = plan_pictures(archive, contents.records);
    std::string links_note;
    const std::optional<fs::path> web = web_reader(request, links_note);
    if (web) check_outside_web_build(request.output, *web);
    take_pictures(request, plan, magazine, temp.path(), shots);
    std::vector<std::string> links;
    if (web) links = page_links(request, plan, magazine, links_note);
    PlacedWarnings warnings =
        place_warnings(made, plan, contents_layout(contents.records, archive), contents.page, sheet);
    std::unique_ptr<SiteOutput> out = open_output(request.output, "vorxkit preview");
    if (web) {
        out->put_tree(*web, "reader/", {"sample", "search", ".vorxkit-output"});
        put_magazine(*out, magazine);
    }
    PreviewResult result = write_pages(*out, request, plan, links, shots, contents, warnings, sheet);
    if (web && result.linked < int(plan.pages.size()) && !links_note.empty())
        links_note = std::to_string(int(plan.pages.size()) - result.linked) +
                     " pages do not link to the web reader: " + links_note + ".";
    else if (web)
        links_note.clear();
    sheet.reader_note = links_note;
    result.links_note = links_note;
    result.warnings += sheet.warnings.size() + sheet.faults.size();
    out->put("index.html", sheet_html(sheet));
    out->commit();
    return result;
}

}  // namespace kit
