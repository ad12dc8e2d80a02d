// Text for the pages the kit writes: HTML escapes, JSON strings, and the addresses into the
// web reader.
#pragma once

#include <string>

namespace kit {

// &, <, >, " and ' as character references: for text and for attribute values.
std::string html_escape(const std::string& utf8);
// A JSON string literal, quotes included; characters below U+0020 and the line separators
// escaped, so that it may stand inside a <script> element too ("</" written as "<\/").
std::string json_string(const std::string& utf8);
// A path part for an address: letters, digits and "-._~" as they are, the rest %XX.
std::string url_part(const std::string& utf8);

// An address a site may be read at: http:// or https://, a host, no spaces, quotes or angle
// brackets.
bool is_base_url(const std::string& url);

// The address that opens the magazine in the web reader whose page is at `reader` (relative to
// where the link stands): `magazine` is the magazine's folder relative to the reader's page;
// `at` a link's query part ("at=VALUE", see host/shared/link.h) that opens a screen in it, or
// empty for the magazine's start.
std::string reader_link(const std::string& reader, const std::string& magazine, const std::string& at = {});

}  // namespace kit
