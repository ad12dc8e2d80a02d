// The preview's site: the web reader's files (its web build) with the magazine of the last
// good build and the live preview's own part, answered by path:
//
//   /magazine/vorx.AVD, vorx.cfg, simply.mod   the build served (from memory; 404 before the
//                                              first good build, simply.mod without music)
//   /vorxkit-serve/live.js                     the page's side of the preview (page/live.js)
//   /vorxkit-serve/events                      the stream of builds (server-sent events)
//   /sw.js                                     a service worker that keeps nothing (page/sw.js)
//   / and /index.html                          the reader's page, live.js added to it
//   anything else                              the web build's files (site_folder.h)
//
// GET and HEAD only (405 for the other methods); a Host header naming another server than
// 127.0.0.1 or localhost on this port is refused with 400, so that a page of another site
// whose name was made to lead here reads nothing.
#pragma once

#include <filesystem>
#include <string>

#include "kit/serve/live_state.h"
#include "kit/serve/site_folder.h"

namespace kit {

struct PreviewReply {
    SiteAnswer answer;
    bool events = false;  // the stream of builds: the server keeps the answer open
};

// `web` is the web build's real path.
PreviewReply preview_reply(const std::string& method, const std::string& target, const std::string& host,
                           int local_port, const std::filesystem::path& web, const LiveState& state);

// The reader's page with the live script added before its closing body tag.
std::string with_live_script(const std::string& page);

// The address of the preview's page on `port`.
std::string preview_address(int port);

}  // namespace kit
