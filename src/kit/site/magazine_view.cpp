/*
 * Turns the entries of an opened archive into what a page shows: contents pages, article texts,
 * section pictures and the first title. read_contents_pages comes first, since pages_in_use and
 * read_articles work on its result. Text is decoded with the archive's own code page and loses its
 * trailing spaces. Missing contents are an error, while absent pictures or an absent title give an
 * empty result.
 */
#include "kit/site/magazine_view.h"

#include <algorithm>

#include "common/ascii_text.h"
#include "common/cp852.h"
#include "common/magazine_format.h"
#include "kit/formats/article_text.h"
#include "kit/formats/contents_table.h"
#include "kit/formats/pictures.h"

namespace kit {

// The result counts from 1, leaving 0 for a page without a picture. Page 3 looks for 4, finds it
// at index 2 and gets picture 3; page 2 looks for 3, which isn't in the table, and gets 0.
int section_picture_of_page(int page) {
    // Picture i belongs to the contents page whose number plus one is entry i.
    constexpr int table[6] = {1, 2, 4, 6, 5, 7};
    int k = 0;
    for (int i = 0; i < 6; ++i)
        if (table[i] == page + 1) k = i + 1;
    return k;
}

std::string decode_shown_text(CodePage page, const std::string& bytes) {
    std::u32string text;
    text.reserve(bytes.size());
    // The cast matters where char is signed: a byte above 127 would otherwise arrive as a negative
    // number. Each byte becomes one character, though its UTF-8 form may be longer.
    for (char ch : bytes) text.push_back(shown_character(page, uint8_t(ch)));
    return encode_utf8(text);
}

std::vector<ContentsPage> read_contents_pages(const ArchiveReader& archive) {
    const DirectoryRecord* entry = archive.find(vorx::format::contents_entry);
    if (!entry) throw KitError("the archive has no contents (artspis.dat)");
    std::vector<StoredRecord> records = read_contents_table(archive.read(*entry, contents_table_size));
    const CodePage code_page = read_code_page(archive);
    std::vector<ContentsPage> pages(7);
    for (int p = 0; p < 7; ++p) {
        pages[size_t(p)].number = p;
        pages[size_t(p)].section_picture = section_picture_of_page(p);
        for (int i = 0; i < article_page_lines; ++i) {
            // Records count from 1 and each page starts 17 after the one before, so the first line
            // of page 2 is record 35.
            const int record = 17 * p + i + 1;
            ContentsLine line;
            line.record = record;
            if (record <= int(records.size())) {
                const StoredRecord& r = records[size_t(record - 1)];
                if (!r.starts_with(keyword_empty)) {
                    line.title = std::string(vorx::trim_end(decode_shown_text(code_page, r.title), " "));
                    line.kind = r.starts_with(keyword_heading) ? LineKind::heading : LineKind::article;
                    // The name stays in its stored bytes because read_articles looks the entry up
                    // by it; only the title is decoded.
                    if (line.kind == LineKind::article) line.entry = r.name();
                    // A heading without text has nothing to show and becomes a blank line. An
                    // article with an empty title stays an article, as its entry can still be
                    // read.
                    if (line.kind == LineKind::heading && line.title.empty()) line.kind = LineKind::blank;
                }
            }
            // Runs last so that it overrides whatever kind was set above: the last page may have
            // more lines than the table has records.
            if (record > contents_records) line.kind = LineKind::blank;
            pages[size_t(p)].lines.push_back(std::move(line));
        }
    }
    return pages;
}

// Gives the last page with something on it, plus one, and at least 1. Empty pages in between are
// counted: text on pages 0 and 3 alone gives 4.
size_t pages_in_use(const std::vector<ContentsPage>& pages) {
    size_t used = 1;
    for (size_t p = 0; p < pages.size(); ++p)
        for (const ContentsLine& l : pages[p].lines)
            if (l.kind != LineKind::blank || !l.title.empty()) used = p + 1;
    return used;
}

std::vector<Article> read_articles(const ArchiveReader& archive, const std::vector<ContentsPage>& pages) {
    const CodePage code_page = read_code_page(archive);
    std::vector<Article> articles;
    for (const ContentsPage& page : pages) {
        for (size_t i = 0; i < page.lines.size(); ++i) {
            const ContentsLine& line = page.lines[i];
            if (line.kind != LineKind::article) continue;
            Article a;
            a.record = line.record;
            a.title = line.title;
            a.entry = line.entry;
            a.entry_shown = decode_shown_text(code_page, line.entry);
            a.contents_page = page.number;
            a.contents_line = int(i);
            const DirectoryRecord* r = archive.find(line.entry);
            // An article that can't be read stays in the list, marked missing and without pages,
            // so its contents line still has a counterpart. The negative size is ruled out before
            // the cast to unsigned below.
            if (!r || !archive.inside(*r) || r->size < 0) {
                a.missing = true;
                articles.push_back(std::move(a));
                continue;
            }
            // The reader takes the entry's size in 16 bits and reads at most its text buffer.
            const uint64_t size = std::min<uint64_t>(uint64_t(r->size) & 0xFFFF, max_article_bytes);
            // Only the low 16 bits of the size count: an entry of 65,536 bytes masks to 0 and asks
            // for nothing.
            Bytes text = archive.read(*r, size);
            for (size_t at = 0; at < text.size(); at += size_t(article_page_bytes)) {
                ArticlePage pg;
                for (int l = 0; l < article_page_lines; ++l) {
                    // Lines start article_line_bytes apart, but at most article_line_chars of each
                    // are taken. The text may end in the middle of a page or a line, hence the
                    // break and the shorter last piece.
                    size_t from = at + size_t(l) * size_t(article_line_bytes);
                    if (from >= text.size()) break;
                    size_t n = std::min<size_t>(size_t(article_line_chars), text.size() - from);
                    std::string bytes(reinterpret_cast<const char*>(text.data() + from), n);
                    pg.lines.push_back(std::string(vorx::trim_end(decode_shown_text(code_page, bytes), " ")));
                }
                while (!pg.lines.empty() && pg.lines.back().empty()) pg.lines.pop_back();
                // A page left without lines still takes its place, so the pages after it keep
                // their numbers. Only empty pages at the end are dropped afterwards, and never the
                // first.
                a.pages.push_back(std::move(pg));
            }
            while (a.pages.size() > 1 && a.pages.back().lines.empty()) a.pages.pop_back();
            articles.push_back(std::move(a));
        }
    }
    return articles;
}

std::optional<std::vector<Image>> read_section_pictures(const ArchiveReader& archive) {
    const DirectoryRecord* sections = archive.find(vorx::format::sections_entry);
    const DirectoryRecord* palette = archive.find(vorx::format::palette_entry);
    if (!sections || !palette || !archive.inside(*sections) || !archive.inside(*palette)) return std::nullopt;
    // Both entries must be at least full size, because the slices below are cut at fixed offsets.
    if (uint64_t(sections->size) < vorx::format::sections_bytes || uint64_t(palette->size) < palette_entry_size)
        return std::nullopt;
    Palette16 pal;
    try {
        Bytes p = archive.read(*palette, palette_entry_size);
        // Drops the two high bits: 64 becomes 0 and 255 becomes 63.
        for (uint8_t& v : p) v &= 63;  // the DAC takes six bits
        pal = parse_palette_entry(p);
    } catch (const KitError&) {
        return std::nullopt;
    }
    Image all = entry_to_picture(PictureKind::sections, archive.read(*sections, vorx::format::sections_bytes), pal);
    std::vector<Image> pictures;
    const size_t one = vorx::format::section_bytes;
    for (size_t i = 0; i < size_t(vorx::format::section_count); ++i) {
        Image p;
        p.width = vorx::format::section_width;
        p.height = vorx::format::section_height;
        p.indexed = true;
        p.palette = all.palette;
        // The pictures lie one after another in the decoded whole, so number i covers the indices
        // from i * one up to (i + 1) * one.
        p.indices.assign(all.indices.begin() + std::ptrdiff_t(i * one),
                         all.indices.begin() + std::ptrdiff_t((i + 1) * one));
        // Fills in the colours next to the indices, so the palette and the indices have to be set
        // before this.
        for (uint8_t index : p.indices) p.pixels.push_back(p.palette[index]);
        pictures.push_back(std::move(p));
    }
    return pictures;
}

std::optional<Image> read_first_title(const ArchiveReader& archive) {
    const DirectoryRecord* r = archive.find(std::string(vorx::format::first_title) + vorx::format::title_extension);
    if (!r || !archive.inside(*r)) return std::nullopt;
    // A title that can't be read or decoded counts the same as none, so a damaged one doesn't stop
    // the caller.
    try {
        return entry_to_title(archive.read(*r));
    } catch (const KitError&) {
        return std::nullopt;
    }
}

}  // namespace kit
