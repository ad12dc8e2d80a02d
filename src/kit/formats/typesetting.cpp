#include "kit/formats/typesetting.h"

#include <algorithm>
#include <string_view>

#include "common/ascii_text.h"

namespace kit {

namespace {

constexpr std::string_view one_letter_words = "aiouwzAIOUWZ";
// What may stand before and after the letters of a word that is divided by the patterns, or
// before a one-letter word.
constexpr std::string_view opening_marks = "([\"'";
constexpr std::string_view closing_marks = ")]\"',.;:!?";

bool is_one_of(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

std::string plural(size_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

class ParagraphSetter {
public:
    ParagraphSetter(const Paragraph& paragraph, CodePage page, const Typesetting& rules)
        : text_(paragraph.bytes),
          paragraph_(paragraph),
          page_(page),
          rules_(rules),
          no_break_space_(char(*from_unicode(page, 0xA0))) {}

    // Whether the word that ends at `end` (a space follows) is one letter.
    bool one_letter_word_before(size_t end) const {
        size_t begin = end;
        while (begin > 0 && text_[begin - 1] != ' ' && text_[begin - 1] != no_break_space_) --begin;
        while (begin < end && is_one_of(text_[begin], opening_marks)) ++begin;
        return end - begin == 1 && is_one_of(text_[begin], one_letter_words);
    }

    // The offsets, in increasing order, at which the word [begin, end) may be divided.
    std::vector<size_t> divisions(size_t begin, size_t end) const {
        std::vector<size_t> points;
        for (size_t s : paragraph_.soft_hyphens)
            if (s > begin && s < end) points.push_back(s);
        if (!points.empty() || !rules_.hyphenation) return points;
        for (size_t j : paragraph_.word_joiners)
            if (j >= begin && j <= end) return points;
        // Each part between no-break spaces is a word of its own.
        for (size_t a = begin; a < end;) {
            size_t b = a;
            while (b < end && text_[b] != no_break_space_) ++b;
            size_t first = a, last = b;
            while (first < last && is_one_of(text_[first], opening_marks)) ++first;
            while (last > first && is_one_of(text_[last - 1], closing_marks)) --last;
            std::u32string word;
            for (size_t i = first; i < last; ++i) word += to_unicode(page_, uint8_t(text_[i]));
            for (size_t p : hyphenation_points(*rules_.hyphenation, word)) points.push_back(first + p);
            a = b + 1;
        }
        return points;
    }

    void set(size_t width, std::vector<std::string>& out, TypesetCounts& counts) const {
        if (text_.empty()) {
            out.emplace_back();
            return;
        }
        size_t start = 0;
        while (text_.size() - start > width) {
            // The last space the line may end at (the line is text[start, best)), and the
            // spaces after one-letter words passed over on the way, last first.
            size_t best = std::string::npos;
            std::vector<size_t> passed;
            for (size_t k = width; k > 0; --k) {
                const size_t at = start + k;
                if (text_[at] != ' ' || text_[at - 1] == ' ') continue;
                if (rules_.one_letter_words && one_letter_word_before(at)) {
                    passed.push_back(at);
                    continue;
                }
                best = at;
                break;
            }
            // A division of the word the line's end falls in, with room for the hyphen.
            const size_t edge = start + width;
            size_t division = std::string::npos;
            if (text_[edge] != ' ') {
                size_t begin = edge, end = edge;
                while (begin > start && text_[begin - 1] != ' ') --begin;
                while (end < text_.size() && text_[end] != ' ') ++end;
                for (size_t d : divisions(begin, end))
                    if (d > start && d - start + 1 <= width) division = d;
            }
            if (division != std::string::npos) {
                out.push_back(text_.substr(start, division - start) + "-");
                ++counts.words_hyphenated;
                start = division;
                continue;
            }
            if (best == std::string::npos && !passed.empty())
                best = passed.front();  // nothing else to break at: the rule gives way
            else
                counts.one_letter_words_moved += passed.size();
            if (best == std::string::npos) {
                // No word boundary: a word longer than a line, or nothing but indentation before it.
                out.push_back(text_.substr(start, width));
                start += width;
            } else {
                out.push_back(text_.substr(start, best - start));
                start = best;
                while (start < text_.size() && text_[start] == ' ') ++start;
            }
            if (start == text_.size()) return;
        }
        out.push_back(std::string(vorx::trim_end(std::string_view(text_).substr(start), " ")));
    }

private:
    const std::string& text_;
    const Paragraph& paragraph_;
    CodePage page_;
    const Typesetting& rules_;
    char no_break_space_;
};

}  // namespace

std::string TypesetCounts::summary(const Typesetting& rules) const {
    std::string s = "typesetting: ";
    s += rules.one_letter_words
             ? plural(one_letter_words_moved, "one-letter word", "one-letter words") + " moved to the next line"
             : std::string("one-letter words left as written (typography = plain)");
    s += ", ";
    s += rules.hyphenation || words_hyphenated ? plural(words_hyphenated, "word", "words") + " hyphenated"
                                               : std::string("no hyphenation (hyphenate = yes for it)");
    return s;
}

void set_paragraph(const Paragraph& paragraph, CodePage page, const Typesetting& rules, size_t line_chars,
                   std::vector<std::string>& lines, TypesetCounts& counts) {
    ParagraphSetter(paragraph, page, rules).set(line_chars, lines, counts);
}

}  // namespace kit
