// The link decoder on any bytes, read as the text of an address, a query or a value: it decodes
// or says why not, within the limits a replay accepts; a link it decodes encodes to a value that
// decodes to the same link, in each of the forms the reader takes (the value, the query, a whole
// address), and encoding that link again gives the same value.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "host/shared/link.h"

namespace {

host::Link decoded(const std::string& text) {
    std::string error;
    std::optional<host::Link> link = host::decode_link(text, error);
    if (!link || !error.empty()) std::abort();
    return *link;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const std::optional<host::Link> link =
        host::decode_link(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!link) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (link->events.size() > host::link_event_limit) std::abort();
    uint64_t frames = 0;
    for (const host::LinkEvent& e : link->events) frames += e.frames;
    if (frames > host::link_frame_limit) std::abort();

    const std::string value = host::encode_link(*link);
    const std::string query = host::link_query(*link);
    if (query != "?at=" + value) std::abort();
    for (const std::string& text :
         {value, query, "at=" + value, "https://example.org/vorx/index.html" + query, "magazine=x&at=" + value}) {
        const host::Link again = decoded(text);
        if (!(again == *link)) std::abort();
        if (host::encode_link(again) != value) std::abort();
    }
    return 0;
}
