#include "kit/site/shelf_site.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "kit/formats/page_language.h"
#include "kit/formats/png_image.h"
#include "kit/reader/reader_process.h"
#include "kit/site/export_site.h"
#include "kit/site/magazine_input.h"
#include "kit/site/magazine_view.h"
#include "kit/site/search_index.h"
#include "kit/site/shelf_pages.h"
#include "kit/site/shelf_state.h"
#include "kit/site/site_output.h"
#include "kit/site/site_words.h"
#include "kit/site/web_text.h"

namespace kit {

namespace {

namespace fs = std::filesystem;

// What a web build must hold for a shelf.
const char* const web_files[] = {"index.html",           "reader.js",      "vorx.js", "vorx.wasm",
                                 "search/minisearch.js", "search/shelf.js"};

// One absent file rejects the folder, so a half-finished build is refused before anything is
// copied from it.
bool complete_web_build(const fs::path& dir) {
    std::error_code ec;
    for (const char* f : web_files)
        if (!fs::is_regular_file(dir / f, ec)) return false;
    return true;
}

// Works on bytes, not letters: a Polish letter of two UTF-8 bytes becomes two hyphens. "żuk 3"
// turns into "--uk-3" and, with the leading hyphens removed, "uk-3". Dots and slashes are replaced
// too, so a slug is always a single folder name; a name with nothing left becomes "issue".
std::string slug_of(const std::string& name) {
    std::string s;
    for (char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        s += keep ? char(c) : '-';
    }
    while (!s.empty() && s.front() == '-') s.erase(s.begin());
    return s.empty() ? "issue" : s;
}

// An empty list gives "[]". Each item goes through json_string, so line breaks inside an article's
// page do not break the JSON.
std::string json_list(const std::vector<std::string>& items) {
    std::string s = "[";
    for (size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + json_string(items[i]);
    return s + "]";
}

// The output from several threads at once, one file at a time.
class SharedOutput : public SiteOutput {
public:
    explicit SharedOutput(SiteOutput& out) : out_(out) {}
    void commit() override { out_.commit(); }

protected:
    void write(const std::string& path, const Bytes& bytes) override {
        std::lock_guard<std::mutex> hold(lock_);
        out_.put(path, bytes);
    }
    void link(const std::string& path, const fs::path& existing) override {
        std::lock_guard<std::mutex> hold(lock_);
        out_.keep(path, existing);
    }

private:
    SiteOutput& out_;
    std::mutex lock_;
};

// The shelf being replaced, whose files stand in for new ones of the same bytes.
struct OldShelf {
    fs::path place;  // empty: none
    ShelfState state;

    bool has(const std::string& path) const {
        std::error_code ec;
        return !place.empty() && fs::is_regular_file(fs::symlink_status(place / path, ec));
    }
};

// The file as it was when its bytes are the same, else the new bytes: a file that did not
// change keeps its time.
void put_or_keep(SiteOutput& out, const OldShelf& old, const std::string& path, const Bytes& bytes) {
    std::error_code ec;
    if (old.has(path) && fs::file_size(old.place / path, ec) == bytes.size() && !ec) {
        try {
            if (read_file(old.place / path) == bytes) return out.keep(path, old.place / path);
        } catch (const KitError&) {}
    }
    out.put(path, bytes);
}
void put_or_keep(SiteOutput& out, const OldShelf& old, const std::string& path, const std::string& text) {
    put_or_keep(out, old, path, Bytes(text.begin(), text.end()));
}

void put_or_keep_tree(SiteOutput& out, const OldShelf& old, const fs::path& folder, const std::string& prefix,
                      const std::vector<std::string>& skip = {}) {
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        fs::path rel = fs::relative(it->path(), folder);
        if (std::find(skip.begin(), skip.end(), rel.begin()->string()) != skip.end()) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) files.push_back(rel);
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& rel : files) put_or_keep(out, old, prefix + rel.generic_string(), read_file(folder / rel));
}

// Every file of the earlier shelf's folder kept at the same place.
bool keep_tree(SiteOutput& out, const OldShelf& old, const std::string& folder) {
    std::error_code ec;
    const fs::path from = old.place / folder;
    if (!fs::is_directory(fs::symlink_status(from, ec))) return false;
    for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_symlink() || !it->is_regular_file()) continue;
        out.keep(folder + "/" + fs::relative(it->path(), from).generic_string(), it->path());
    }
    return !ec;
}

// What the pages depend on beside each magazine: the programs and the options.
std::string recipe_of(const ShelfOptions& options, const std::string& words) {
    std::string text = "words=" + words + " base=" + options.base_url;
    std::error_code ec;
    for (const fs::path& program : {fs::read_symlink("/proc/self/exe", ec), find_reader()}) {
        std::error_code e;
        const auto size = fs::file_size(program, e);
        const auto time = fs::last_write_time(program, e).time_since_epoch().count();
        text += " " + program.string() + "=" + std::to_string(e ? 0 : size) + ":" + std::to_string(e ? 0 : time);
    }
    const Bytes bytes(text.begin(), text.end());
    return digest_of({&bytes});
}

// One issue's documents for the page's search: its articles with their text and links.
std::string documents_json(const std::string& slug, const std::string& heading, const std::string& reader,
                           const ExportSummary& summary) {
    const std::string prefix = "issues/" + slug + "/";
    std::string json = "{\"issue\":" + json_string(heading) + ",\"slug\":" + json_string(slug) +
                       ",\"reader\":" + json_string(reader) + ",\"articles\":[\n";
    for (size_t d = 0; d < summary.documents.size(); ++d) {
        const SearchDocument& doc = summary.documents[d];
        json += std::string(d ? ",\n" : "") + "{\"record\":" + std::to_string(doc.record) +
                ",\"title\":" + json_string(doc.title) + ",\"lang\":" + json_string(doc.language) +
                ",\"page\":" + json_string(prefix + doc.page) + ",\"at\":" + json_list(doc.at) +
                ",\"pages\":" + json_list(doc.pages) + "}";
    }
    return json + "\n]}\n";
}

// A path as the state keeps it: absolute and without "." or "..", so that the same magazine
// named another way is the same issue.
std::string path_key(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) p = fs::absolute(path, ec).lexically_normal();
    return vorx::shown_text(p.string());
}

// The slots an issue's digest picks from: enough that two issues of a large shelf seldom want
// the same one, few enough that the documents' numbers stay short in the index.
constexpr uint32_t shelf_slots = 1 << 20;

// An issue's place on the shelf, decided before any is made.
struct Plan {
    uint32_t slot = 0;
    std::string slug;
    const ShelfEntry* old = nullptr;  // its entry on the shelf before
};

struct Made {
    ShelfIssue issue;
    ShelfEntry entry;
    std::string line;  // of progress
};

struct Run {
    const std::vector<std::string>& paths;
    const ShelfOptions& options;
    const OldShelf& old;
    SharedOutput& out;
    SearchIndex& index;
    std::string recipe;
    std::string words;
    size_t reader_jobs = 0;
};

Made make_issue(const Run& run, size_t i, const Plan& plan) {
    Made m;
    m.issue.path = run.paths[i];
    m.issue.slug = plan.slug;
    const std::string count = "[" + std::to_string(i + 1) + "/" + std::to_string(run.paths.size()) + "] ";
    try {
        MagazineInput magazine = open_magazine(run.paths[i]);
        m.issue.name = magazine.name;
        const Bytes name(magazine.name.begin(), magazine.name.end());
        const Bytes recipe(run.recipe.begin(), run.recipe.end());
        const std::string digest =
            digest_of({&magazine.archive_bytes, &magazine.config, &magazine.module, &name, &recipe});
        const std::string prefix = "issues/" + plan.slug + "/";
        const std::string docs = "search/docs/" + std::to_string(plan.slot) + ".json";
        const std::string from_reader = "../" + prefix + "magazine/";
        if (plan.old && plan.old->digest == digest && plan.old->slug == plan.slug && plan.old->slot == plan.slot &&
            run.old.has(docs) && run.old.has(terms_file(plan.slot)) && run.old.has(prefix + "index.html")) {
            const Bytes terms = read_file(run.old.place / terms_file(plan.slot));
            std::vector<IndexedDocument> documents = documents_of_text(std::string(terms.begin(), terms.end()));
            if (keep_tree(run.out, run.old, "issues/" + plan.slug)) {
                run.out.keep(docs, run.old.place / docs);
                run.out.keep(terms_file(plan.slot), run.old.place / terms_file(plan.slot));
                add_documents(run.index, documents);
                m.entry = *plan.old;
                m.issue.made = m.issue.kept = true;
                m.issue.articles = plan.old->articles;
                m.issue.placed = plan.old->articles;
                m.line = count + magazine.name + ": unchanged";
                return m;
            }
        }
        ExportOptions eo;
        eo.reader = "../../reader/index.html";
        eo.shelf = "../../index.html";
        eo.magazine_from_reader = from_reader;
        eo.words = run.words;
        eo.reader_jobs = run.reader_jobs;
        if (!run.options.base_url.empty())
            eo.base_url = run.options.base_url + (run.options.base_url.back() == '/' ? "" : "/") + prefix;
        ExportSummary summary = export_magazine(magazine, run.out, prefix, eo);
        std::optional<Image> cover = read_first_title(magazine.archive);
        if (cover)
            run.out.put(prefix + "cover.png",
                        encode_png_indexed(cover->width, cover->height, cover->indices, cover->palette));
        const std::string reader = reader_link("reader/index.html", from_reader);
        run.out.put(docs, documents_json(plan.slug, summary.heading, reader, summary));
        std::vector<IndexedDocument> documents;
        for (const SearchDocument& doc : summary.documents) {
            std::string text;
            for (const std::string& page : doc.pages) text += page + "\n";
            documents.push_back(index_document(plan.slot * documents_per_slot + uint32_t(doc.record), doc.title, text));
        }
        run.out.put(terms_file(plan.slot), documents_text(documents));
        add_documents(run.index, documents);
        m.entry = {plan.slot,        digest,       plan.slug,     summary.articles,      cover.has_value(),
                   summary.language, summary.info, magazine.name, path_key(run.paths[i])};
        m.issue.made = true;
        m.issue.articles = summary.articles;
        m.issue.placed = summary.placed;
        m.issue.links_note = summary.links_note;
        m.line = count + magazine.name + ": " + std::to_string(summary.articles) + " articles" +
                 (summary.missing ? ", " + std::to_string(summary.missing) + " without their entry" : "");
    } catch (const std::exception& e) {
        // A write into the shelf that failed (a full disk) is no fault of the issue's: the whole
        // shelf is given up, and the old one stays.
        if (run.out.broken()) throw;
        m.issue.made = false;
        m.issue.error = e.what();
        m.line = count + run.paths[i] + ": skipped: " + m.issue.error;
    }
    return m;
}

// Each path's slot and folder, from the paths named alone (the same shelf whatever came before):
// the folder from the issue's name in the order given ("issue", "issue-2"), the slot from a digest
// of its absolute path (the slot after it when that is taken, in the paths' order), so that an
// issue keeps its slot, and its documents' numbers, while others come and go.
std::vector<Plan> plan_issues(const std::vector<std::string>& paths, const ShelfState& old) {
    std::map<std::string, std::vector<const ShelfEntry*>> by_path;
    for (const ShelfEntry& e : old.entries) by_path[e.path].push_back(&e);
    std::vector<Plan> plans(paths.size());
    std::vector<std::string> keys(paths.size());
    std::set<std::string> slugs;
    for (size_t i = 0; i < paths.size(); ++i) {
        keys[i] = path_key(paths[i]);
        const std::string base = slug_of(magazine_name(paths[i]));
        std::string slug = base;
        for (int n = 2; slugs.count(slug); ++n) slug = base + "-" + std::to_string(n);
        slugs.insert(slug);
        plans[i].slug = slug;
        auto it = by_path.find(keys[i]);
        if (it != by_path.end() && !it->second.empty()) {
            plans[i].old = it->second.front();
            it->second.erase(it->second.begin());
        }
    }
    std::vector<size_t> order(paths.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    std::set<uint32_t> taken;
    for (size_t i : order) {
        const Bytes key(keys[i].begin(), keys[i].end());
        uint32_t slot = 1 + uint32_t(std::stoull(digest_of({&key}).substr(8), nullptr, 16) % shelf_slots);
        while (taken.count(slot)) slot = slot % shelf_slots + 1;
        taken.insert(slot);
        plans[i].slot = slot;
    }
    return plans;
}

// The language most of the issues are written in, as the site's words take it.
std::string words_of_issues(const std::vector<Made>& made) {
    std::map<std::string, int> counts;
    for (const Made& m : made)
        if (m.issue.made) ++counts[site_language_of(m.entry.language)];
    return counts["pl"] >= counts["en"] && counts["pl"] > 0 ? "pl" : "en";
}

}  // namespace

fs::path find_web_build(const fs::path& given) {
    if (!given.empty()) {
        if (!complete_web_build(given))
            throw KitError(given.string() +
                           ": not a web build of the reader (it needs index.html, vorx.wasm and "
                           "search/minisearch.js; 'make web' makes one)");
        return given;
    }
    // An installation's (PREFIX/share/vorx/web beside PREFIX/bin/vorxkit: the package vorx-web
    // puts it in /usr/share/vorx/web), and, for a kit in a build tree (its CMakeCache.txt beside
    // it), the one `make web` makes beside that tree.
    std::vector<fs::path> candidates;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path bin = exe.parent_path();
        candidates.push_back(bin.parent_path() / "share" / "vorx" / "web");
        if (fs::exists(bin / "CMakeCache.txt", ec)) candidates.push_back(bin.parent_path() / "build-web" / "www");
    }
    for (const fs::path& c : candidates)
        if (complete_web_build(c)) return c;
    // Only the places that are there are named: the others say nothing of use.
    std::string there;
    for (const fs::path& c : candidates)
        if (fs::is_directory(c, ec)) there += (there.empty() ? "" : ", ") + c.string();
    throw KitError("no web build of the reader found" +
                   (there.empty() ? std::string() : " (" + there + " lacks some of its files)") +
                   ": install the package vorx-web, or give one with --web DIR ('make web' makes one)");
}

// The site copies the web build's tree, so an output inside it would land among its own source
// files.
void check_outside_web_build(const fs::path& place, const fs::path& web) {
    std::error_code ec;
    const fs::path w = fs::weakly_canonical(web, ec);
    // weakly_canonical accepts a path whose last parts do not exist yet, which is usual for an
    // output folder, and still resolves links in the part that does.
    const fs::path p = fs::weakly_canonical(fs::absolute(place, ec), ec);
    // Compares whole path components, not characters: with the build in /a/web, the place
    // /a/web/site matches all of w and is refused, while /a/web2 differs in its last component and
    // passes. The build folder itself is refused as well.
    auto [end, rest] = std::mismatch(w.begin(), w.end(), p.begin(), p.end());
    if (end == w.end())
        throw KitError(place.string() + ": inside the web build " + web.string() + "; write the site elsewhere");
}

ShelfSummary make_shelf(const std::vector<std::string>& paths, const fs::path& place, const ShelfOptions& options,
                        const std::function<void(const std::string&)>& progress) {
    const fs::path web = find_web_build(options.web);
    if (place.extension() == ".zip" || place.extension() == ".ZIP")
        throw KitError(place.string() + ": a shelf is written to a folder, not a zip");
    check_outside_web_build(place, web);
    std::unique_ptr<SiteOutput> output = open_output(place, "vorxkit site");
    SharedOutput out(*output);

    // The shelf before, when the place holds one this kit made (open_output refused anything else).
    OldShelf old;
    std::error_code ec;
    if (fs::is_regular_file(place / ".vorxkit-output", ec)) {
        old.place = place;
        old.state = read_shelf_state(place);
    }
    put_or_keep_tree(out, old, web, "reader/", {"sample", "search", ".vorxkit-output"});
    put_or_keep_tree(out, old, web / "search", "search/");

    // The site's words: as asked, else those of the issues (the shelf before's, until they are
    // made).
    std::string words = options.language.empty() ? std::string() : site_language_of(options.language);
    const std::vector<Plan> plans = plan_issues(paths, old.state);
    SearchIndex index;
    Run run{paths, options, old, out, index, "", "", 0};
    run.words = words.empty() ? "en" : words;
    if (words.empty() && !old.state.entries.empty()) {
        std::vector<Made> before(old.state.entries.size());
        for (size_t i = 0; i < before.size(); ++i) {
            before[i].issue.made = true;
            before[i].entry = old.state.entries[i];
        }
        run.words = words_of_issues(before);
    } else if (words.empty() && !paths.empty()) {
        // The first issue that opens names the language until the others are made.
        for (const std::string& p : paths) {
            try {
                run.words = site_language_of(read_page_languages(open_magazine(p).archive).magazine);
                break;
            } catch (const std::exception&) {}
        }
    }
    run.recipe = recipe_of(options, run.words);
    const size_t jobs =
        std::clamp<size_t>(options.jobs ? options.jobs : std::thread::hardware_concurrency(), 1, paths.size());
    run.reader_jobs = jobs > 1 ? 1 : 0;

    // The issues, `jobs` at a time; the progress in the order given.
    std::vector<Made> made(paths.size());
    std::vector<bool> done(paths.size());
    std::mutex lock;
    size_t said = 0;
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    auto work = [&] {
        for (size_t i; (i = next++) < paths.size();) {
            Made m;
            try {
                m = make_issue(run, i, plans[i]);
            } catch (...) {
                std::lock_guard<std::mutex> hold(lock);
                if (!failure) failure = std::current_exception();
                next = paths.size();
                return;
            }
            std::lock_guard<std::mutex> hold(lock);
            made[i] = std::move(m);
            done[i] = true;
            for (; said < paths.size() && done[said]; ++said) progress(made[said].line);
        }
    };
    std::vector<std::thread> workers;
    for (size_t w = 1; w < jobs; ++w) workers.emplace_back(work);
    work();
    for (std::thread& t : workers) t.join();
    if (failure) std::rethrow_exception(failure);

    ShelfSummary summary;
    ShelfState state;
    state.recipe = run.recipe;
    std::vector<ShelfItem> items;
    std::set<std::string> named;
    for (Made& m : made) {
        if (m.issue.made) {
            state.entries.push_back(m.entry);
            named.insert(m.entry.path);
            items.push_back({m.entry.slug, m.entry.name, m.entry.info, m.entry.cover,
                             reader_link("reader/index.html", "../issues/" + m.entry.slug + "/magazine/")});
        }
        summary.issues.push_back(std::move(m.issue));
    }
    if (state.entries.empty()) throw KitError("no issue could be made; nothing written");
    for (const ShelfEntry& e : old.state.entries)
        if (!named.count(e.path)) {
            summary.dropped.push_back(e.name);
            progress("dropped: " + e.name + " (no longer named)");
        }

    for (const auto& [file, text] : index_files(index)) put_or_keep(out, old, "search/index/" + file, text);
    sort_shelf(items);
    const SiteWords& site = site_words(run.words);
    const std::string title = options.title.empty() ? (site.lang == "pl" ? "Czasopisma" : "Magazines") : options.title;
    for (const auto& [file, html] : shelf_pages(items, title, site)) put_or_keep(out, old, file, html);
    out.put(shelf_state_file, state_text(state));
    output->commit();
    return summary;
}

}  // namespace kit
