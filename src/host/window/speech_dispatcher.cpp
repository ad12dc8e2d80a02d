/*
 * Speaks through one connection and learns of the end of a text by its message number. The
 * library's thread stores the number that ended and the caller compares it with the one last sent,
 * so the store is atomic and the end of an older message does not match.
 */
#include "host/window/speech_dispatcher.h"

#include <libspeechd.h>

#include <atomic>
#include <cstdlib>

namespace host {

namespace {

// The library calls back without a word of its own: the one connection's last ended message.
std::atomic<size_t> last_ended{0};

void on_end(size_t message, size_t, SPDNotificationType) { last_ended.store(message); }

class SpeechDispatcher : public Speaker {
public:
    explicit SpeechDispatcher(SPDConnection* connection) : connection_(connection) {
        // The callback is set before the end notices are asked for, so none arrives without it.
        connection_->callback_end = on_end;
        spd_set_notification_on(connection_, SPD_END);
    }
    ~SpeechDispatcher() override {
        spd_cancel(connection_);
        spd_close(connection_);
    }
    void say(const std::string& text, const std::string& language) override {
        spd_cancel(connection_);
        if (language != language_) {
            spd_set_language(connection_, language.c_str());
            language_ = language;
        }
        const int message = spd_say(connection_, SPD_TEXT, text.c_str());
        said_ = message > 0 ? size_t(message) : 0;  // refused: never finished, nothing read on
    }
    void stop() override {
        spd_cancel(connection_);
        said_ = 0;
    }
    // Zero means no message is awaited; without the first test it would equal the starting value
    // of last_ended and count as finished.
    bool finished() override { return said_ != 0 && last_ended.load() == said_; }

private:
    SPDConnection* connection_;
    std::string language_;
    size_t said_ = 0;
};

}  // namespace

std::unique_ptr<Speaker> open_speech_dispatcher(std::string& error) {
    char* why = nullptr;
    SPDConnection* connection = spd_open2("vorx", "main", nullptr, SPD_MODE_THREADED, nullptr, 1, &why);
    if (!connection) {
        // The reason is copied before the library's string is freed.
        error = why && *why ? why : "no answer";
        std::free(why);
        return nullptr;
    }
    std::free(why);
    return std::make_unique<SpeechDispatcher>(connection);
}

}  // namespace host
