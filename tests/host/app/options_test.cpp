/*
 * Checks the command-line parser by calling it directly, without starting the reader: a list of
 * words goes in, and options with an error text come back, where an empty error means the line was
 * accepted. Most command lines are written as one string, which a small helper cuts into words
 * first. The tests cover a line with many options set, the defaults of an empty list, the exact
 * wording of refusals, where the magazine folder comes from, and the two options that excuse an
 * otherwise incomplete line.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "host/app/options.h"

namespace {

// Cuts at runs of white space and knows no quoting, so a word can be neither empty nor hold a
// space. A case that needs either has to pass its list directly.
std::vector<std::string> split(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

TEST(Options, ReadTheCommandLine) {
    // Values are given both ways here, joined with = for --script and as the following word for
    // the others.
    auto p = host::parse_options(split(
        "--dir mag --headless --script=- --no-mouse --no-player --audio-out a.wav --trace t.txt --stats --scale 3 "
        "--fullscreen --resume --volume 40"));
    ASSERT_EQ(p.error, "");
    const host::Options& o = p.options;
    EXPECT_EQ(o.directory, "mag");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.script, "-");
    EXPECT_FALSE(o.mouse);
    EXPECT_FALSE(o.player);
    EXPECT_EQ(o.audio_out, "a.wav");
    EXPECT_EQ(o.trace, "t.txt");
    EXPECT_TRUE(o.stats);
    EXPECT_EQ(o.scale, 3);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_TRUE(o.resume);
    EXPECT_EQ(o.volume, 40);

    // The empty list pins the defaults, among them mouse and player, which are on until their
    // --no- options are given.
    auto d = host::parse_options({});
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.options.directory, ".");
    EXPECT_FALSE(d.options.headless);
    EXPECT_TRUE(d.options.mouse && d.options.player);
    EXPECT_FALSE(d.options.script || d.options.audio_out || d.options.trace);
    EXPECT_EQ(d.options.scale, 2);
    EXPECT_FALSE(d.options.resume);
    EXPECT_EQ(d.options.volume, 100);
    // Zero is the lowest volume accepted, and one percent sign after the number is allowed.
    EXPECT_EQ(host::parse_options({"--volume=0%"}).options.volume, 0);
}

TEST(Options, BadCommandLinesAreRefused) {
    struct Case {
        const char* line;
        const char* error;
    };
    // The texts are compared whole. In "--headless --script" the missing value is reported before
    // the rule that --headless needs a script, and in "--volume -1" the word after the option is
    // its value even though it starts with a dash.
    const Case cases[] = {
        {"--headless", "--headless needs --script FILE (or --script - for standard input)"},
        {"--frobnicate", "unknown option '--frobnicate'"},
        {"-x", "unknown option '-x'"},
        {"one two", "one magazine at a time: 'one' and 'two'"},
        {"--dir one two", "the magazine is given twice: 'two' and --dir one"},
        {"one --dir two", "the magazine is given twice: 'one' and --dir two"},
        {"-- one two", "one magazine at a time: 'one' and 'two'"},
        {"--dir", "option --dir needs a value"},
        {"--headless --script", "option --script needs a value"},
        {"--scale 0", "--scale needs a whole number from 1 to 16, not '0'"},
        {"--scale 2x", "--scale needs a whole number from 1 to 16, not '2x'"},
        {"--stats=yes", "option --stats takes no value"},
        {"--volume 101", "--volume needs a whole number from 0 to 100, not '101'"},
        {"--volume -1", "--volume needs a whole number from 0 to 100, not '-1'"},
        {"--volume loud", "--volume needs a whole number from 0 to 100, not 'loud'"},
        {"--resume=yes", "option --resume takes no value"},
        {"--resume --at ?at=AQA", "--at and --resume: one screen to open at"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::parse_options(split(c.line)).error, c.error) << c.line;
}

TEST(Options, TheMagazineIsThePositionalArgument) {
    struct Case {
        const char* line;
        const char* directory;
    };
    const Case cases[] = {
        {"mag", "mag"},         {"--no-mouse mag --stats", "mag"}, {"--dir mag", "mag"}, {"-- --stats", "--stats"},
        {"--no-mouse --", "."},
    };
    // After a bare -- every word is positional, so "-- --stats" names a folder called --stats,
    // while -- with nothing behind it leaves the default ".".
    for (const Case& c : cases) {
        auto p = host::parse_options(split(c.line));
        EXPECT_EQ(p.error, "") << c.line;
        EXPECT_EQ(p.options.directory, c.directory) << c.line;
    }
    // An option behind the positional word still counts as an option.
    EXPECT_TRUE(host::parse_options(split("--no-mouse mag --stats")).options.stats);
}

TEST(Options, HelpAndVersionNeedNothingElse) {
    // Alone, --headless is refused for want of a script; --help and --version lift that rule.
    auto p = host::parse_options({"--headless", "--help"});
    EXPECT_EQ(p.error, "");
    EXPECT_TRUE(p.options.help);
    p = host::parse_options({"--headless", "--version"});
    EXPECT_EQ(p.error, "");
    EXPECT_TRUE(p.options.version);
    EXPECT_FALSE(p.options.help);
    EXPECT_EQ(host::parse_options({"--version=1"}).error, "option --version takes no value");
}

}  // namespace
