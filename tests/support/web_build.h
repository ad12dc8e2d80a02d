// A web build with the files an export and a shelf copy (and the sample, which they leave out),
// for the tests that do not open a browser.
//
//   const fs::path web = test_support::fake_web_build(dir);   // dir / "web"
#pragma once

#include <filesystem>
#include <string>

#include "support/files.h"

namespace test_support {

inline std::filesystem::path fake_web_build(const std::filesystem::path& dir) {
    const std::filesystem::path web = dir / "web";
    for (const char* f : {"index.html", "reader.js", "vorx.js", "vorx.wasm", "search/minisearch.js", "search/shelf.js",
                          "sample/vorx.AVD"})
        write_text(web / f, std::string("// ") + f + "\n");
    return web;
}

}  // namespace test_support
