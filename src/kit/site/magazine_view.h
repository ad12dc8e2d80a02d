// What a reader of a stored magazine sees, as plain data for its pages on the web: the
// contents pages with their section pictures, each article's pages of lines, the first title
// picture. Text is decoded from the magazine's code page to Unicode here, once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/archive_reader.h"
#include "common/code_page.h"
#include "kit/formats/png_image.h"

namespace kit {

enum class LineKind { blank, heading, article };

struct ContentsLine {
    LineKind kind = LineKind::blank;
    std::string title;  // UTF-8, as the reader shows it (38 characters, trailing spaces dropped)
    int record = 0;     // 1..111
    std::string entry;  // the entry an article line names
};

struct ContentsPage {
    int number = 0;                   // 0..6
    int section_picture = 0;          // 1..6, or 0 for none (page 2)
    std::vector<ContentsLine> lines;  // 17
};

struct ArticlePage {
    std::vector<std::string> lines;  // UTF-8, trailing spaces dropped; trailing empty lines dropped
};

struct Article {
    int record = 0;  // its contents line, 1..111
    std::string title;
    std::string entry;        // the name's bytes, as the archive is asked for it
    std::string entry_shown;  // the same decoded, for a page
    int contents_page = 0;
    int contents_line = 0;           // 0..16 on that page
    std::vector<ArticlePage> pages;  // as the reader turns them; empty when the entry is missing
    bool missing = false;            // the archive has no such entry
};

// The section picture on contents page p (0..6): 1..6, or 0.
int section_picture_of_page(int page);

// Bytes of the magazine's code page to UTF-8, as the reader's font shows them: byte 0 as a
// space, the other control bytes as the symbols a DOS font draws for them.
std::string decode_shown_text(CodePage page, const std::string& bytes);

// The contents pages 0..6 from artspis.dat, in the archive's code page. KitError when the
// archive has no contents, or records a code page the kit does not know.
std::vector<ContentsPage> read_contents_pages(const ArchiveReader& archive);
// Contents pages to show: up to the last one that holds a line (at least one).
size_t pages_in_use(const std::vector<ContentsPage>& pages);

// The articles the contents name, in contents order; an entry named twice gives two articles.
std::vector<Article> read_articles(const ArchiveReader& archive, const std::vector<ContentsPage>& pages);

// The six section pictures in the colours the reader shows (scheme 0); nothing when the archive
// lacks dzial.raw or ega.pal or they have the wrong size.
std::optional<std::vector<Image>> read_section_pictures(const ArchiveReader& archive);
// The first title picture ("mag.adp"); nothing when it is missing or does not decode.
std::optional<Image> read_first_title(const ArchiveReader& archive);

}  // namespace kit
