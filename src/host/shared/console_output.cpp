/*
 * Converted text is passed on at once, while raw bytes may stay in the stream's buffer until
 * flush(), which pending_ spares the work when nothing was written since.
 */
#include "host/shared/console_output.h"

#include <string>

#include "common/cp852.h"

namespace host {

void ConsoleOutput::write(const uint8_t* bytes, size_t count) {
    if (utf8_) {
        std::string text = vorx::cp852_to_utf8(std::string(reinterpret_cast<const char*>(bytes), count));
        if (show_) {
            show_(text.data(), text.size());
            return;
        }
        std::fwrite(text.data(), 1, text.size(), out_);
        std::fflush(out_);  // a terminal shows the dialog's lines as they come
    } else {
        std::fwrite(bytes, 1, count, out_);
        pending_ = true;
    }
}

void ConsoleOutput::flush() {
    if (!pending_) return;
    std::fflush(out_);
    pending_ = false;
}

}  // namespace host
