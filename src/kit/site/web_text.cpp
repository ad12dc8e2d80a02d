/*
 * Escapes UTF-8 text for HTML, script and addresses, and checks and builds addresses. The work is
 * done byte by byte without validating the UTF-8, and the caller picks the function by where the
 * text will stand.
 */
#include "kit/site/web_text.h"

#include <cstdio>

namespace kit {

// Not to be applied twice: "&lt;" would become "&amp;lt;".
std::string html_escape(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string json_string(const std::string& utf8) {
    std::string out = "\"";
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
            out += buf;
        } else if (c == '/' && i > 0 && utf8[i - 1] == '<') {
            // JSON reads "\/" as a plain slash, so the value is unchanged.
            out += "\\/";
        } else if (c == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(utf8[i + 2]) == 0xA9)) {
            // The bytes E2 80 A8 and E2 80 A9 are U+2028 and U+2029, which end a line in older
            // JavaScript. The skip passes the two bytes already handled.
            out += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string url_part(const std::string& utf8) {
    std::string out;
    for (char ch : utf8) {
        // Unsigned, so that bytes above 7F format as two digits: "é" (C3 A9) becomes "%C3%A9".
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", unsigned(c));
            out += buf;
        }
    }
    return out;
}

bool is_base_url(const std::string& url) {
    size_t host = url.rfind("https://", 0) == 0 ? 8 : url.rfind("http://", 0) == 0 ? 7 : 0;
    if (!host || host >= url.size() || url[host] == '/') return false;
    // Unsigned matters here too: as negative chars, non-ASCII bytes could count as control
    // characters and be refused.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\') return false;
    return true;
}

std::string reader_link(const std::string& reader, const std::string& magazine, const std::string& at) {
    // The query starts here, so reader must not carry one already.
    std::string link = reader + "?magazine=";
    // Slashes stay, unlike in url_part, to keep the folder path readable: "a b/c" becomes
    // "a%20b/c".
    for (char ch : magazine) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '/' || c == '.' || c == '-' || c == '_' || c == '~' || (c >= 'a' && c <= 'z') ||
            (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            link += char(c);
        else
            link += url_part(std::string(1, ch));
    }
    // Appended as it is, so the caller must have encoded it.
    if (!at.empty()) link += "&" + at;
    return link;
}

}  // namespace kit
