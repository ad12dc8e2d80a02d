/*
 * Gets links by running the reader on a private copy of the magazine and reading back the files it
 * leaves. place_links does the work: it copies the magazine into a temporary folder, starts the
 * readers in batches, waits for a whole batch, then collects each place's queries; article_links
 * regroups that result by record. The script from article_script and the reading in
 * written_queries must agree on names: link p is the file named p in the place's own folder. A
 * place that fails keeps an empty list, and why_not keeps the first reason.
 */
#include "kit/site/reader_links.h"

#include <algorithm>
#include <thread>

#include "common/ascii_text.h"
#include "common/magazine_format.h"
#include "common/reader_exit_codes.h"
#include "kit/formats/kit_files.h"
#include "kit/reader/contents_navigation.h"
#include "kit/reader/reader_process.h"
#include "kit/reader/reader_script.h"
#include "kit/reader/temporary_folder.h"

namespace kit {

namespace {

namespace fs = std::filesystem;
namespace exit_code = vorx::reader_exit;

constexpr uint64_t link_limit = 1 << 20;

// Readers run side by side: each is one process on one core.
size_t parallel_readers() { return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4); }

// At least one link, even for a place with pages 0. The script and the check of its results both
// count with this, so they expect the same number of files.
int links_wanted(const ArticlePlace& place) { return std::max(place.pages, 1); }

// The reader's run for one place: its folder holds the script and the links it writes.
StartedReader start_links_reader(const fs::path& reader, const fs::path& magazine, const ArticlePlace& place,
                                 const fs::path& folder) {
    std::error_code ec;
    // The error code only keeps this call from throwing; whether the folder can be used shows when
    // the script is written into it.
    fs::create_directory(folder, ec);
    const std::string text = article_script(place, folder);
    write_file_atomic(folder / "script", Bytes(text.begin(), text.end()));
    ReaderCall call;
    call.reader = reader;
    call.magazine = magazine;
    call.script = folder / "script";
    // The reader is only started here. The caller has to pass the result to wait_reader, as
    // place_links does even when a later start in the batch throws.
    return start_reader(call);
}

// The links' queries the reader wrote in folder, up to the first it did not write.
std::vector<std::string> written_queries(const fs::path& folder, int links) {
    std::vector<std::string> queries;
    // Stopping at the first gap keeps queries[p] the link of page p; skipping a missing file would
    // shift the later pages down by one.
    for (int p = 0; p < links; ++p) {
        std::optional<std::string> query = read_reader_file(folder / std::to_string(p), link_limit);
        if (!query) break;
        *query = std::string(vorx::trim_end(*query, "\r\n"));
        // A file holding "?at=abc" and a line end becomes "at=abc". Text that does not begin with
        // "at=" after this counts as not written.
        if (!query->empty() && (*query)[0] == '?') query->erase(0, 1);
        if (query->rfind("at=", 0) != 0) break;
        queries.push_back(*query);
    }
    return queries;
}

std::string why_no_links(const fs::path& reader, const ArticlePlace& place, int code) {
    if (code == exit_code::script_failed && place.record == 0) return reader.string() + " writes no links";
    return "the reader did not reach article " + std::to_string(place.record) + " (exit code " + std::to_string(code) +
           ")";
}

// A reader that takes no `link`, a bad command line or none at all: the others would fail too.
bool no_reader_will_do(int code) {
    return code == exit_code::script_failed || code == exit_code::usage || code == reader_not_ended;
}

}  // namespace

std::string article_script(const ArticlePlace& place, const fs::path& link_folder) {
    ReaderScript script;
    answer_setup_question(script);
    if (place.record > 0) {
        // The steps are worked out from a default ContentsView, so they are right only while the
        // bar has not moved: nothing but the setup answer may come before them.
        press_keys(script, steps_to_line(ContentsView(), place.contents_page, place.contents_line));
        press_key(script, open_article_key);
    } else {
        press_keys(script, place.contents_steps);
    }
    for (int p = 0; p < links_wanted(place); ++p) {
        // The page is turned before each link but the first, so link p is written after p turns.
        // The picture is asked for at p = 0, while the first screen is still up.
        if (p) press_key(script, next_article_page_key);
        write_link(script, (link_folder / std::to_string(p)).string());
        if (p == 0 && place.shot) take_shot(script, (link_folder / "shot.png").string());
    }
    return script.text;
}

std::map<int, std::vector<std::string>> article_links(const fs::path& reader, const MagazineInput& input,
                                                      const std::vector<ArticlePlace>& places, std::string& why_not,
                                                      size_t jobs, std::map<int, Bytes>* shots) {
    std::vector<Bytes> pictures;
    std::vector<std::vector<std::string>> found = place_links(reader, input, places, why_not, jobs, &pictures);
    std::map<int, std::vector<std::string>> links;
    for (size_t i = 0; i < places.size(); ++i) {
        if (found[i].empty()) continue;
        // Places that share a record overwrite one another here and the last one with links stays;
        // callers that need them apart use place_links.
        links[places[i].record] = std::move(found[i]);
        if (shots && i < pictures.size() && !pictures[i].empty()) (*shots)[places[i].record] = std::move(pictures[i]);
    }
    return links;
}

std::vector<std::vector<std::string>> place_links(const fs::path& reader, const MagazineInput& input,
                                                  const std::vector<ArticlePlace>& places, std::string& why_not,
                                                  size_t jobs, std::vector<Bytes>* shots) {
    // Sized for all places before anything can fail, so that on an early return the results still
    // match the places by index.
    std::vector<std::vector<std::string>> links(places.size());
    if (shots) shots->assign(places.size(), Bytes());
    if (reader.empty()) {
        why_not = "no reader (vorx) beside vorxkit or on PATH";
        return links;
    }
    std::optional<TemporaryFolder> work;
    try {
        work.emplace("links");
    } catch (const KitError&) {
        why_not = "no temporary folder";
        return links;
    }
    const fs::path magazine = work->path() / "magazine";
    try {
        std::error_code ec;
        fs::create_directory(magazine, ec);
        write_file_atomic(magazine / vorx::format::archive_file, input.archive_bytes);
        // An empty config or module means the magazine has none, so no file is written rather than
        // an empty one.
        if (!input.config.empty()) write_file_atomic(magazine / vorx::format::config_file, input.config);
        if (!input.module.empty()) write_file_atomic(magazine / vorx::format::module_file, input.module);
    } catch (const KitError& e) {
        why_not = e.what();
        return links;
    }
    // Jobs must not stay 0, since the loop below advances by it. With 4 jobs, 10 places run as
    // 0..3, 4..7 and 8..9.
    if (!jobs) jobs = parallel_readers();
    bool stop = false;
    for (size_t from = 0; from < places.size() && !stop; from += jobs) {
        const size_t to = std::min(places.size(), from + jobs);
        std::vector<StartedReader> running;
        try {
            // Folders are named by the place's index and not by its record, so several places of
            // one record do not write over each other.
            for (size_t i = from; i < to; ++i)
                running.push_back(start_links_reader(reader, magazine, places[i], work->path() / std::to_string(i)));
        } catch (const KitError& e) {
            // The script could not be written (a full temporary folder): no links from here on.
            for (const StartedReader& r : running) wait_reader(r);
            if (why_not.empty()) why_not = e.what();
            break;
        }
        std::vector<int> codes;
        // The whole batch is waited for before any folder is read, so no link file is still being
        // written; codes[i - from] belongs to place i.
        for (const StartedReader& r : running) codes.push_back(wait_reader(r).exit_code);
        for (size_t i = from; i < to; ++i) {
            const ArticlePlace& place = places[i];
            const int code = codes[i - from];
            std::vector<std::string> queries = written_queries(work->path() / std::to_string(i), links_wanted(place));
            // All wanted links and a good exit code are both required: a place that wanted 5 links
            // and got 3 is left empty, not cut short.
            if (queries.size() < size_t(links_wanted(place)) ||
                (code != exit_code::finished && code != exit_code::host_closed)) {
                if (why_not.empty()) why_not = why_no_links(reader, place, code);
                // This ends the run after the current batch; the other places of the batch are
                // still collected.
                if (no_reader_will_do(code)) stop = true;
                continue;
            }
            links[i] = std::move(queries);
            const fs::path shot = work->path() / std::to_string(i) / "shot.png";
            std::error_code ec;
            // A missing picture is no failure: the links stay and the picture's entry remains
            // empty.
            if (shots && place.shot && fs::is_regular_file(shot, ec)) (*shots)[i] = read_file(shot);
        }
    }
    return links;
}

}  // namespace kit
