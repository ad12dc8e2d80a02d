// Links that open the web reader at an article: the input that leads there from the start, as
// the reader itself records it. The kit runs the reader headless (kit/reader) on the magazine,
// once for each article, with a script that answers the setup question, moves the bar to the
// article's contents line, opens it and writes the link (the script's `link` command), then turns
// the article's pages one by one, writing the link of each.
// The machine is deterministic, so the web reader that replays a link arrives at the same screen.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kit/reader/contents_navigation.h"
#include "kit/site/magazine_input.h"

namespace kit {

struct ArticlePlace {
    int record = 0;         // 1..111
    int contents_page = 0;  // 0..6
    int contents_line = 0;  // 0..16
    int pages = 1;          // links wanted: with the article's page 0, 1, ... on the left
    bool shot = false;      // a picture of the first screen too, as link_folder/shot.png
    // Record 0 only: the keys that move the contents' bar from the start before the link is
    // written (none: pages 0 and 1 in view, the bar where the reader puts it).
    std::vector<ContentsStep> contents_steps = {};
};

// The script that opens the article at `place` from the reader's start and writes the link of
// each page p to link_folder/p (record 0: the contents, after the place's contents_steps).
std::string article_script(const ArticlePlace& place, const std::filesystem::path& link_folder);

// For each place, the links' queries ("at=VALUE", without "?"), one a page, from the reader run
// on exactly the magazine's files as read (copied into a folder of their own: never the folder
// or zip they came from, which may hold others). Places the reader could not reach are left
// out, and `why_not` says the first reason; nothing at all when the reader cannot be run. Up to
// `jobs` readers run side by side (0: one a core, at most four). The pictures of the places that
// ask for one go to `shots` by record (PNG files as the reader writes them).
std::map<int, std::vector<std::string>> article_links(const std::filesystem::path& reader,
                                                      const MagazineInput& magazine,
                                                      const std::vector<ArticlePlace>& places, std::string& why_not,
                                                      size_t jobs = 0, std::map<int, Bytes>* shots = nullptr);

// The same, by the places' order: each place's queries, none where the reader could not reach
// it (for several places of one record, such as the contents' views).
// `shots` gets the pictures by the places' order (empty where none was asked for or taken).
std::vector<std::vector<std::string>> place_links(const std::filesystem::path& reader, const MagazineInput& magazine,
                                                  const std::vector<ArticlePlace>& places, std::string& why_not,
                                                  size_t jobs = 0, std::vector<Bytes>* shots = nullptr);

}  // namespace kit
