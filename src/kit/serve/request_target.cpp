/*
 * Turns a raw request target into a list of decoded names, and such a list back into a path for a
 * redirect. site_path works in a fixed order: it refuses control bytes, strips and checks an
 * absolute form's server, splits off the query, decodes the path, checks the decoded bytes and
 * only then cuts them into names. Checking after decoding matters, because an encoded dot or slash
 * must meet the same rules as a plain one.
 */
#include "kit/serve/request_target.h"

#include <cctype>
#include <cstdint>

namespace kit {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// True when `s` is well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool is_utf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        size_t length = 0;
        uint32_t code = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            // C0 and C1 are left out of the lead bytes because they could only begin overlong
            // forms of ASCII.
            length = 2;
            code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            code = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            code = b & 0x07;
        } else {
            return false;
        }
        if (i + length > s.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            code = code << 6 | (c & 0x3F);
        }
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// The part after "http://" up to the path, query or fragment names this server.
bool names_this_server(std::string_view authority, int local_port) {
    if (authority.find('@') != std::string_view::npos) return false;
    const size_t colon = authority.rfind(':');
    const std::string host = lower(authority.substr(0, colon));
    if (host != "127.0.0.1" && host != "localhost") return false;
    if (colon == std::string_view::npos) return local_port == 80;
    const std::string_view port = authority.substr(colon + 1);
    // At most five digits keeps value at 99999 or less, so the sum below cannot overflow.
    if (port.empty() || port.size() > 5) return false;
    int value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value == local_port;
}

SitePath refused(int status) {
    SitePath p;
    p.refused = status;
    return p;
}

}  // namespace

SitePath site_path(std::string_view target, int local_port) {
    for (char c : target)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return refused(400);
    std::string_view rest = target;
    if (rest.empty()) return refused(400);
    if (rest[0] != '/') {
        constexpr std::string_view scheme = "http://";
        if (rest.size() < scheme.size() || lower(rest.substr(0, scheme.size())) != scheme) return refused(400);
        rest.remove_prefix(scheme.size());
        const size_t end = rest.find_first_of("/?#");
        if (!names_this_server(rest.substr(0, end), local_port)) return refused(400);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    SitePath p;
    const size_t path_end = rest.find_first_of("?#");
    std::string_view raw = rest.substr(0, path_end);
    if (path_end != std::string_view::npos && rest[path_end] == '?') {
        std::string_view query = rest.substr(path_end + 1);
        p.query = std::string(query.substr(0, query.find('#')));
    }
    std::string path;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\') {
            path += '/';
        } else if (raw[i] == '%') {
            // The bound makes sure both digits are there: "%41" gives 4 and 1, so 'A', while a
            // "%4" at the end leaves both at -1 and is refused.
            const int high = i + 2 < raw.size() ? hex_digit(raw[i + 1]) : -1;
            const int low = high >= 0 ? hex_digit(raw[i + 2]) : -1;
            if (low < 0) return refused(400);
            path += char(high << 4 | low);
            i += 2;
        } else {
            path += raw[i];
        }
    }
    if (path.find('\0') != std::string::npos || !is_utf8(path)) return refused(400);
    p.folder = path.empty() || path.back() == '/';
    // The condition allows at == path.size(), which yields one last empty name that is dropped:
    // "/a//b/" gives "", "a", "", "b", "" and keeps "a" and "b".
    for (size_t at = 0; at <= path.size();) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        std::string name = path.substr(at, slash - at);
        at = slash + 1;
        if (name.empty() || name == ".") continue;
        // "." is gone by now, so the first test takes ".." along with the hidden names. A
        // backslash still here was sent as "%5C", as plain ones became slashes above.
        if (name[0] == '.' || name.find('\\') != std::string::npos) return refused(404);
        p.names.push_back(std::move(name));
    }
    return p;
}

// For the names {"a b"} with folder set and the query "x=1" this gives "/a%20b/?x=1". Names from
// site_path are not empty, so the result does not begin with "//", which a browser would read as
// another host.
std::string location_of(const std::vector<std::string>& names, bool folder, const std::string& query) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "/";
    for (size_t i = 0; i < names.size(); ++i) {
        for (char c : names[i]) {
            const auto b = static_cast<unsigned char>(c);
            if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~') {
                out += c;
            } else {
                out += '%';
                out += hex[b >> 4];
                out += hex[b & 15];
            }
        }
        if (folder || i + 1 < names.size()) out += '/';
    }
    if (!query.empty()) out += "?" + query;
    return out;
}

}  // namespace kit
