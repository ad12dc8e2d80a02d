// vorxkit serve's whole run: the magazine built from its source into a folder of the preview's
// own (under TMPDIR, removed at the end), served with the web reader on 127.0.0.1, and built
// again on every change of the source (source_watch.h) until SIGINT or SIGTERM.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace kit {

struct LivePreviewOptions {
    std::filesystem::path source;  // a folder holding magazine.txt, or the manifest itself
    std::filesystem::path web;     // the web build (empty: find_web_build's places)
    int port = 0;                  // 0: a free one
};

struct LivePreviewOutput {
    std::function<void(const std::string&)> address;   // the page's address, once listening
    std::function<void(const std::string&)> progress;  // a line: a build, its warnings, the end
};

// KitError when the source is no magazine's source, the web build is missing or the port cannot
// be had; a build that fails is said and shown on the page, and the preview goes on.
void run_live_preview(const LivePreviewOptions& options, const LivePreviewOutput& out);

}  // namespace kit
