// The files of one folder as a static site: what a path of the site (request_target.h) gets.
// Only plain files whose real place, every link followed, is the folder or inside it are
// served; a folder's index.html likewise. A folder asked without its closing slash is redirected
// to the same path with it, on this server (the Location a path only).
#pragma once

#include <filesystem>
#include <string>

#include "kit/serve/request_target.h"

namespace kit {

struct SiteAnswer {
    int status = 404;
    std::string type;      // Content-Type, for a 200
    std::string body;      // the file, for a 200
    std::string location;  // for a 301
};

// `root` is the folder's real path (std::filesystem::canonical).
SiteAnswer answer_from_folder(const std::filesystem::path& root, const SitePath& path);

// The Content-Type for a file's name: the web reader's kinds of file (HTML, scripts, wasm,
// pictures, the manifest), application/octet-stream for the rest.
std::string content_type_of(const std::string& name);

}  // namespace kit
