/*
 * Turns articles into the files of the search index. index_document counts an article's folded
 * words, documents_text and documents_of_text carry those counts to text and back, add_documents
 * merges them into a shared SearchIndex, and index_files sorts, splits and encodes the result. In
 * the two-element arrays, 0 is the title and 1 the text throughout. add_documents holds the
 * index's lock but index_files takes none, so all adding must be finished before it is called.
 */
#include "kit/site/search_index.h"

#include <algorithm>
#include <sstream>
#include <unordered_map>

#include "kit/formats/kit_files.h"
#include "kit/site/search_terms.h"
#include "kit/site/web_text.h"

namespace kit {

namespace {

const char varint_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// For example, 100 is 3 * 32 + 4: the low group gives character 32 + 4, "k", and the rest gives
// character 3, "D", so the result is "kD". Numbers up to 31 take one character, and 0 is "A".
void append_varint(std::string& out, uint32_t n) {
    while (n >= 32) {
        out += varint_alphabet[32 + (n & 31)];
        n >>= 5;
    }
    out += varint_alphabet[n];
}

// The first `count` characters of UTF-8 text (all of it when shorter).
std::string first_characters(const std::string& s, size_t count) {
    // Steps over a lead byte and then its continuation bytes, so the cut never splits a character:
    // the first three characters of "łąka" are five bytes.
    size_t at = 0;
    for (size_t n = 0; n < count && at < s.size(); ++n) {
        ++at;
        while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
    }
    return s.substr(0, at);
}

// Each pair is written as the character followed by its folded form, with no separator, so the
// string is read two characters at a time.
std::string fold_string() {
    std::string s;
    for (const auto& [from, to] : fold_table()) {
        for (uint32_t c : {from, to}) {
            if (c < 0x80) {
                s += char(c);
            } else {
                // Two bytes reach up to U+07FF, so the fold table must hold nothing higher. U+0142
                // gives C5 82.
                s += char(0xC0 | (c >> 6));
                s += char(0x80 | (c & 0x3F));
            }
        }
    }
    return s;
}

// Six significant digits: 1234.5678 becomes 1234.57. A large value may come out with an exponent,
// which JSON also accepts.
std::string number_text(double x) {
    std::ostringstream o;
    o.precision(6);
    o << x;
    return o.str();
}

}  // namespace

std::string varints(const std::vector<uint32_t>& numbers) {
    std::string s;
    for (uint32_t n : numbers) append_varint(s, n);
    return s;
}

IndexedDocument index_document(uint32_t id, const std::string& title, const std::string& text) {
    IndexedDocument d;
    d.id = id;
    const TermCounts counts[2] = {count_terms(title), count_terms(text)};
    // The map puts the words in order, and a new entry starts as {0, 0}, so a word found only in
    // the text gets a title count of 0.
    std::map<std::string, std::array<uint32_t, 2>> terms;
    for (size_t f = 0; f < 2; ++f) {
        d.lengths[f] = counts[f].length;
        for (const auto& [term, n] : counts[f].counts) terms[term][f] = n;
    }
    d.terms.assign(terms.begin(), terms.end());
    return d;
}

std::string documents_text(const std::vector<IndexedDocument>& documents) {
    std::string s = "vorxkit search documents 2\n";
    for (const IndexedDocument& d : documents) {
        s += "@ " + std::to_string(d.id) + " " + std::to_string(d.lengths[0]) + " " + std::to_string(d.lengths[1]) +
             "\n";
        for (const auto& [term, n] : d.terms)
            s += term + " " + std::to_string(n[0]) + " " + std::to_string(n[1]) + "\n";
    }
    return s;
}

std::vector<IndexedDocument> documents_of_text(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    // The heading is compared whole, number included. A change to the line format needs a new
    // number both here and in documents_text, or older text would be read by the wrong rules.
    if (!std::getline(in, line) || line != "vorxkit search documents 2")
        throw KitError("not the search documents of an issue");
    std::vector<IndexedDocument> documents;
    int number = 1;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string first;
        uint32_t a = 0, b = 0;
        // Word lines belong to the latest "@" line, so one that comes before any document is an
        // error, as is a line lacking a field.
        if (line.rfind("@ ", 0) == 0) {
            IndexedDocument d;
            if (!(words >> first >> d.id >> a >> b)) throw KitError("search documents: line " + std::to_string(number));
            d.lengths = {a, b};
            documents.push_back(std::move(d));
        } else if (!(words >> first >> a >> b) || documents.empty()) {
            throw KitError("search documents: line " + std::to_string(number));
        } else {
            documents.back().terms.push_back({first, {a, b}});
        }
    }
    return documents;
}

std::string shard_key(const std::string& folded) { return first_characters(folded, shard_key_length); }

// Works on bytes, not characters: the key "łab" becomes "_c5_82ab". An underscore would itself be
// written as hex, so different keys cannot share a file name.
std::string shard_file(const std::string& key) {
    std::string name;
    for (unsigned char c : key) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            name += char(c);
        } else {
            const char hex[] = "0123456789abcdef";
            name += '_';
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    return name;
}

void add_documents(SearchIndex& index, const std::vector<IndexedDocument>& documents) {
    // Stops at 65535 instead of wrapping: 70000 is kept as 65535, where a plain cast would give
    // 4464.
    auto clamp16 = [](uint32_t n) { return uint16_t(std::min<uint32_t>(n, 0xFFFF)); };
    std::lock_guard<std::mutex> hold(index.lock);
    for (const IndexedDocument& d : documents) {
        index.lengths[d.id] = {clamp16(d.lengths[0]), clamp16(d.lengths[1])};
        for (const auto& [term, n] : d.terms) {
            // A new word's id is its position in terms, so terms and postings must grow together,
            // under the same lock.
            auto [it, added] = index.term_ids.try_emplace(term, uint32_t(index.terms.size()));
            if (added) {
                index.terms.push_back(term);
                index.postings.emplace_back();
            }
            // A document is expected once: adding its id again would replace its lengths but
            // append its postings a second time.
            index.postings[it->second].push_back({d.id, {clamp16(n[0]), clamp16(n[1])}});
        }
    }
}

std::map<std::string, std::string> index_files(const SearchIndex& index) {
    double total[2] = {0, 0};
    for (const auto& [id, lengths] : index.lengths)
        for (size_t f = 0; f < 2; ++f) total[f] += lengths[f];
    std::map<std::string, std::vector<uint32_t>> shards;  // key -> term ids
    for (uint32_t t = 0; t < index.terms.size(); ++t) shards[shard_key(index.terms[t])].push_back(t);
    std::map<std::string, std::string> files;
    std::string keys;
    for (auto& [key, ids] : shards) {
        // Ids follow the order in which issues happened to be added. Sorting by word here, and by
        // document below, makes the files independent of that order.
        std::sort(ids.begin(), ids.end(), [&](uint32_t a, uint32_t b) { return index.terms[a] < index.terms[b]; });
        std::string json = "{\"v\":1,\"terms\":[";
        for (size_t i = 0; i < ids.size(); ++i) {
            std::vector<SearchIndex::Posting> list = index.postings[ids[i]];
            std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.document < b.document; });
            std::string fields[2];
            uint32_t last[2] = {0, 0};
            for (const SearchIndex::Posting& p : list)
                for (size_t f = 0; f < 2; ++f) {
                    if (!p.counts[f]) continue;
                    // The step counts from the last document that had the word in this same field,
                    // and needs the list sorted to stay positive. Documents 130 and 133 are
                    // written as 130 and 3.
                    append_varint(fields[f], p.document - last[f]);
                    append_varint(fields[f], p.counts[f]);
                    append_varint(fields[f], index.lengths.at(p.document)[f]);
                    last[f] = p.document;
                }
            json += std::string(i ? ",\n" : "\n") + "[" + json_string(index.terms[ids[i]]) + ",\"" + fields[0] +
                    "\",\"" + fields[1] + "\"]";
        }
        files[shard_file(key) + ".json"] = json + "\n]}\n";
        keys += (keys.empty() ? "" : " ") + key;
    }
    const size_t documents = index.lengths.size();
    // Dividing by 1 for an empty index gives averages of 0 instead of a NaN, which JSON cannot
    // hold.
    const double count = documents ? double(documents) : 1;
    files["meta.json"] = "{\"v\":1,\"documents\":" + std::to_string(documents) + ",\"average\":[" +
                         number_text(total[0] / count) + "," + number_text(total[1] / count) +
                         "],\"key\":" + std::to_string(shard_key_length) +
                         ",\"per_slot\":" + std::to_string(documents_per_slot) +
                         ",\"fold\":" + json_string(fold_string()) + ",\"shards\":" + json_string(keys) + "}\n";
    return files;
}

}  // namespace kit
