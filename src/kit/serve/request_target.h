// Where a request's target leads on the preview's site, read from the target exactly as the
// client sent it. The forms a browser sends, and only those, lead anywhere:
//   origin form     "/PATH[?QUERY][#...]"
//   absolute form   "http://HOST[:PORT][/PATH][?QUERY]" naming this server: HOST 127.0.0.1 or
//                   localhost, PORT the one the request came in on (80 when it gives none), no
//                   user; scheme and host in any letter case.
// The path is taken up to its query or fragment, a backslash in it read as a slash (as browsers
// send it), then percent-decoded (an encoded slash divides it too) and cut into names; empty and
// "." names drop out. A target of another form, with a control byte or a space, with a '%' not
// followed by two hex digits, or decoding to a NUL or to anything but UTF-8 is refused with 400;
// a ".." name, a name beginning with '.' (a hidden file) and one holding a backslash with 404.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kit {

struct SitePath {
    int refused = 0;                 // 400 or 404: the answer, at once; 0: the path below
    std::vector<std::string> names;  // the path's names, decoded (UTF-8), from the site's root
    bool folder = false;             // the path ended in '/': a folder's index page is asked
    std::string query;               // after '?', as sent; empty without one
};

SitePath site_path(std::string_view target, int local_port);

// The path of `names` for a Location header: "/" and each name percent-encoded but for letters,
// digits and "-._~", a '/' after each name when `folder`, then "?" and the query if there is one.
std::string location_of(const std::vector<std::string>& names, bool folder, const std::string& query);

}  // namespace kit
