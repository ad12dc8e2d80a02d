// The shelf's search index, made when the shelf is made and split so that a query fetches only
// the parts its words need. It is MiniSearch's serialised index (fields title and text, BM25's
// term frequencies and field lengths) cut by the first three characters of each folded word:
//
//   search/index/meta.json   the documents' count, the fields' average lengths, the parts
//                            there are, the folding (search_terms.h)
//   search/index/KEY.json    the words that begin with KEY (or are KEY, when shorter), each
//                            with the documents it stands in: for title and text, a string of
//                            (document's number step, frequency, field's length) as varints
//
// A varint is 5 bits a character of "A-Za-z0-9-_", the last group first; a character from the
// upper half of the alphabet says another follows. A document's number is its issue's slot
// times 128 plus its contents record, so that an issue keeps its numbers while others come
// and go, and the parts an issue does not touch stay as they were.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kit {

constexpr uint32_t documents_per_slot = 128;  // above the contents' 111 records
constexpr size_t shard_key_length = 3;

// An article as the index holds it.
struct IndexedDocument {
    uint32_t id = 0;
    std::array<uint32_t, 2> lengths{};  // words in the title, in the text
    // Folded word -> how often it stands in the title, in the text; in the words' order.
    std::vector<std::pair<std::string, std::array<uint32_t, 2>>> terms;
};

IndexedDocument index_document(uint32_t id, const std::string& title, const std::string& text);

// One issue's documents as text, kept beside the shelf so that the index is remade without
// making the issue again: "@ NUMBER TITLE_LENGTH TEXT_LENGTH" for each, then "WORD IN_TITLE
// IN_TEXT" for each of its words ("@" is no word); and read back (KitError when damaged).
std::string documents_text(const std::vector<IndexedDocument>& documents);
std::vector<IndexedDocument> documents_of_text(const std::string& text);

// The part a folded word belongs to, and its file's name without ".json" ("bly", "a", "_142ab").
std::string shard_key(const std::string& folded);
std::string shard_file(const std::string& key);

// Every issue's documents, gathered as the issues are made (from any thread), each word once.
struct SearchIndex {
    struct Posting {
        uint32_t document;
        std::array<uint16_t, 2> counts;  // in the title, in the text
    };
    std::mutex lock;
    std::unordered_map<std::string, uint32_t> term_ids;
    std::vector<std::string> terms;
    std::vector<std::vector<Posting>> postings;  // by term id
    std::unordered_map<uint32_t, std::array<uint16_t, 2>> lengths;
};

void add_documents(SearchIndex& index, const std::vector<IndexedDocument>& documents);

// The index's files: names under search/index/ and their text.
std::map<std::string, std::string> index_files(const SearchIndex& index);

// The varint string of the numbers.
std::string varints(const std::vector<uint32_t>& numbers);

}  // namespace kit
