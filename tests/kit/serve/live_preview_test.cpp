// The live preview's parts: where a request's target leads, the site's own paths beside the web
// build's files, the builds the page is told of, and which changes of a source folder count.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/serve/live_state.h"
#include "kit/serve/preview_site.h"
#include "kit/serve/request_target.h"
#include "kit/serve/source_watch.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The targets and Host values in the tests below spell this port out as 8123, so a change here has
// to be made in those strings too.
constexpr int port = 8123;

// One target and what is expected of it. refused is an HTTP status, or 0 for a target that is
// taken; names, folder and query are compared only when it is 0.
struct TargetCase {
    const char* target;
    int refused;
    const char* names;  // joined with '|'
    bool folder;
    const char* query;
};

// The bar goes in only once something stands before it, so {"magazine", "vorx.AVD"} gives
// "magazine|vorx.AVD" and no names give "". A list holding one empty name would give "" as well.
std::string joined(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : "|") + n;
    return s;
}

// The fragment is cut before the query is looked for, so "/a#b?c" has no query. Empty and "."
// segments drop out, and a closing slash sets folder. An encoded slash parts names just as a plain
// one does, and so does a raw backslash, yet the encoded backslash is refused with 404. Escapes
// must decode to well-formed UTF-8: a lone FF, the overlong C0 AF and the surrogate ED A0 80 each
// give 400.
TEST(SitePath, ReadsTheTargetAsSent) {
    const TargetCase cases[] = {
        {"/", 0, "", true, ""},
        {"/index.html", 0, "index.html", false, ""},
        {"/magazine/vorx.AVD?x=1#top", 0, "magazine|vorx.AVD", false, "x=1"},
        {"/a#b?c", 0, "a", false, ""},
        {"//sample", 0, "sample", false, ""},
        {"/./sample//", 0, "sample", true, ""},
        {"/sample%2fvorx.AVD", 0, "sample|vorx.AVD", false, ""},
        {"/sample\\vorx.AVD", 0, "sample|vorx.AVD", false, ""},
        {"/%C5%82%C3%B3d%C5%BA", 0, "\xC5\x82\xC3\xB3\x64\xC5\xBA", false, ""},
        {"http://127.0.0.1:8123", 0, "", true, ""},
        {"HTTP://LocalHost:8123/a/?q", 0, "a", true, "q"},
        // Refused at once.
        {"/..", 404, "", false, ""},
        {"/a/%2e%2e/b", 404, "", false, ""},
        {"/.git/config", 404, "", false, ""},
        {"/a%5cb", 404, "", false, ""},
        {"/%", 400, "", false, ""},
        {"/%4", 400, "", false, ""},
        {"/%zz", 400, "", false, ""},
        {"/%00", 400, "", false, ""},
        {"/%ff", 400, "", false, ""},
        {"/%c0%af", 400, "", false, ""},
        {"/%ed%a0%80", 400, "", false, ""},
        {"/a b", 400, "", false, ""},
        {"/a\tb", 400, "", false, ""},
        {"/\x7f", 400, "", false, ""},
        {"", 400, "", false, ""},
        {"*", 400, "", false, ""},
        {"a", 400, "", false, ""},
        {"http:/a", 400, "", false, ""},
        {"https://127.0.0.1:8123/", 400, "", false, ""},
        {"http://127.0.0.1/", 400, "", false, ""},
        {"http://127.0.0.1:81/", 400, "", false, ""},
        {"http://u@127.0.0.1:8123/", 400, "", false, ""},
        {"http://example.com:8123/", 400, "", false, ""},
    };
    for (const TargetCase& c : cases) {
        const kit::SitePath p = kit::site_path(c.target, port);
        EXPECT_EQ(p.refused, c.refused) << c.target;
        if (c.refused) continue;
        EXPECT_EQ(joined(p.names), c.names) << c.target;
        EXPECT_EQ(p.folder, c.folder) << c.target;
        EXPECT_EQ(p.query, c.query) << c.target;
    }
}

// Port 80 is the default of http, so the one target is accepted or refused by the served port
// alone.
TEST(SitePath, AbsoluteFormWithoutPortNamesPort80) {
    EXPECT_EQ(kit::site_path("http://localhost/x", 80).refused, 0);
    EXPECT_EQ(kit::site_path("http://localhost/x", 8080).refused, 400);
}

// Encoding goes byte by byte: the space becomes %20 and the two bytes of one letter become %C5%82.
// The question mark appears only with a query, and an empty list of names gives a single slash,
// not two.
TEST(SitePath, LocationEncodesNamesAndKeepsTheQuery) {
    EXPECT_EQ(kit::location_of({"sample"}, true, "x=1"), "/sample/?x=1");
    EXPECT_EQ(kit::location_of({"a b", "\xC5\x82"}, true, ""), "/a%20b/%C5%82/");
    EXPECT_EQ(kit::location_of({}, true, ""), "/");
}

// The config is the same 12 zero bytes each time, so two of these differ only by their archive,
// which is what the build numbers below turn on. No music is set, and the site test relies on that
// for its 404.
kit::MagazineFiles magazine(const std::string& archive) {
    kit::MagazineFiles m;
    m.archive.assign(archive.begin(), archive.end());
    m.config = kit::Bytes(12, 0);
    return m;
}

TEST(LiveState, AChangedMagazineIsTheNextBuildAndAFailureKeepsTheLast) {
    kit::LiveState state;
    EXPECT_EQ(state.build(), 0);
    EXPECT_EQ(state.magazine(), nullptr);
    EXPECT_EQ(state.publish(magazine("one")), 1);
    EXPECT_EQ(state.publish(magazine("one")), 1) << "the same bytes are the same build";
    // The quotes and the line feed are there for the escaping checked below: a raw line feed would
    // break the event's data line in two.
    state.fail("contents.txt: line 3: \"missing.txt\"\nand more");
    EXPECT_EQ(state.build(), 1);
    ASSERT_NE(state.magazine(), nullptr);
    EXPECT_EQ(std::string(state.magazine()->archive.begin(), state.magazine()->archive.end()), "one");
    // The zero timeout keeps the test from blocking. The version returned here, not the build
    // number, is what the next wait has to be given.
    const kit::LiveState::Change failed = state.wait_past(0, std::chrono::milliseconds(0));
    // The build stays 1 beside the error, since a failure makes no new build. The empty line at
    // the end closes the event.
    EXPECT_EQ(failed.text,
              "event: build\ndata: {\"build\":1,\"error\":\"contents.txt: line 3: \\\"missing.txt\\\"\\nand "
              "more\"}\n\n");
    EXPECT_EQ(state.publish(magazine("two")), 2);
    const kit::LiveState::Change passed = state.wait_past(failed.version, std::chrono::milliseconds(0));
    EXPECT_GT(passed.version, failed.version);
    EXPECT_EQ(passed.text, "event: build\ndata: {\"build\":2,\"error\":\"\"}\n\n");
    // A wait with nothing new ends at its timeout with the state as it stands; a stop ends it too.
    EXPECT_EQ(state.wait_past(passed.version, std::chrono::milliseconds(1)).version, passed.version);
    // The stop has to come before the last wait, whose timeout is an hour: only the stop lets it
    // return at once.
    state.stop();
    EXPECT_TRUE(state.wait_past(passed.version, std::chrono::hours(1)).stopped);
}

// A web build in small: a page and its script. The closing body tag matters, as the live script is
// expected right before it.
struct WebBuild : harness::TempDir {
    WebBuild() : TempDir("vorx-serve-web") {
        write("index.html", "<!doctype html><body>\n<script src=\"reader.js\"></script>\n</body>\n</html>\n");
        write("reader.js", "// reader\n");
    }
};

TEST(PreviewSite, ServesTheBuildTheLiveScriptAndTheWebBuild) {
    WebBuild web;
    kit::LiveState state;
    // The state is captured by reference, so a publish between two calls shows in the next reply.
    auto reply = [&](const std::string& method, const std::string& target, const std::string& host) {
        return kit::preview_reply(method, target, host, port, fs::canonical(web.path()), state);
    };
    const std::string host = "127.0.0.1:8123";
    // This has to run before the publish below, while the state holds no magazine.
    EXPECT_EQ(reply("GET", "/magazine/vorx.AVD", host).answer.status, 404) << "before the first build";
    state.publish(magazine("archive"));
    EXPECT_EQ(reply("GET", "/magazine/vorx.AVD", host).answer.body, "archive");
    EXPECT_EQ(reply("HEAD", "/magazine/vorx.cfg", host).answer.status, 200);
    EXPECT_EQ(reply("GET", "/magazine/simply.mod", host).answer.status, 404) << "no music";
    EXPECT_EQ(reply("GET", "/magazine/VORX.AVD", host).answer.status, 404);
    // A folder asked for without its closing slash is answered with a location that has it, the
    // query kept.
    EXPECT_EQ(reply("GET", "/magazine?x", host).answer.location, "/magazine/?x");
    const kit::PreviewReply page = reply("GET", "/", host);
    EXPECT_EQ(page.answer.body,
              "<!doctype html><body>\n<script src=\"reader.js\"></script>\n"
              "<script src=\"/vorxkit-serve/live.js\"></script>\n</body>\n</html>\n");
    EXPECT_EQ(reply("GET", "/index.html", "localhost:8123").answer.body, page.answer.body);
    // An empty host is accepted, unlike the wrong ones at the end of this test.
    EXPECT_EQ(reply("GET", "/reader.js", "").answer.body, "// reader\n");
    EXPECT_NE(reply("GET", "/vorxkit-serve/live.js", host).answer.body.find("EventSource"), std::string::npos);
    EXPECT_NE(reply("GET", "/sw.js", host).answer.body.find("skipWaiting"), std::string::npos);
    EXPECT_TRUE(reply("GET", "/vorxkit-serve/events", host).events);
    EXPECT_EQ(reply("GET", "/vorxkit-serve/other", host).answer.status, 404);
    EXPECT_EQ(reply("POST", "/", host).answer.status, 405);
    // The host must name this machine and also the served port: 8124 is refused though its address
    // is right.
    EXPECT_EQ(reply("GET", "/", "attacker.example:8123").answer.status, 400);
    EXPECT_EQ(reply("GET", "/", "127.0.0.1:8124").answer.status, 400);
}

// Each call of changed() takes in what it reports, so the next one answers only for what came
// after it. The steps therefore depend on their order, and a call left out would let one change
// pass for another.
TEST(SourceWatch, EditorsSavesCountTheirScratchFilesDoNot) {
    harness::TempDir src("vorx-serve-src");
    fs::create_directory(src / "articles");
    fs::create_directory(src / ".git");
    // Both folders exist before the watch is made, so the first call has nothing to report.
    kit::SourceWatch watch(src.path());
    EXPECT_FALSE(watch.changed());
    for (const char* scratch :
         {"articles/.first.txt.swp", "articles/first.txt~", "articles/4913", "articles/#first.txt#", ".git/index"}) {
        src.write(scratch, "x");
        EXPECT_FALSE(watch.changed()) << scratch;
    }
    src.write("articles/first.txt", "text");
    EXPECT_TRUE(watch.changed());
    // Saved by a move over the old file.
    src.write("articles/.first.txt.new", "text 2");
    // The new text under its dotted name does not count yet; the rename onto the article's name
    // does.
    EXPECT_FALSE(watch.changed());
    fs::rename(src / "articles/.first.txt.new", src / "articles/first.txt");
    EXPECT_TRUE(watch.changed());
    fs::remove(src / "articles/first.txt");
    EXPECT_TRUE(watch.changed());
    // A folder made later is watched too.
    fs::create_directory(src / "pictures");
    // The result is dropped on purpose: the call takes in the new folder itself, so that the next
    // one can be true only because of the file written into it.
    watch.changed();
    src.write("pictures/logo.png", "png");
    EXPECT_TRUE(watch.changed());
}

}  // namespace
