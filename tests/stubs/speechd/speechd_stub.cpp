// A stand-in for speech-dispatcher's client library (libspeechd.so.2) that the window tests load
// in its place (LD_LIBRARY_PATH): the calls the reader makes, written one a line to the file
// SPEECH_STUB_LOG names ("open", "language TAG", "say TEXT" with its line ends as '|', "cancel",
// "close"), each utterance ended SPEECH_STUB_SAY_MS milliseconds after it began (default 50) on a
// thread of its own, as the library's own thread ends them. With SPEECH_STUB_ABSENT set no
// service answers.
#include <libspeechd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::mutex log_mutex;
std::atomic<size_t> next_message{0};
std::atomic<size_t> speaking{0};  // the message being said; 0 for none
SPDConnection stub_connection{};

void log_line(const std::string& line) {
    const char* name = std::getenv("SPEECH_STUB_LOG");
    if (!name) return;
    std::lock_guard<std::mutex> lock(log_mutex);
    if (std::FILE* f = std::fopen(name, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

int say_milliseconds() {
    const char* v = std::getenv("SPEECH_STUB_SAY_MS");
    return v ? std::atoi(v) : 50;
}

}  // namespace

extern "C" {

SPDConnection* spd_open2(const char*, const char*, const char*, SPDConnectionMode, const SPDConnectionAddress*, int,
                         char** error_result) {
    if (std::getenv("SPEECH_STUB_ABSENT")) {
        if (error_result) *error_result = strdup("the stub's service is away");
        return nullptr;
    }
    log_line("open");
    return &stub_connection;
}

void spd_close(SPDConnection*) { log_line("close"); }

int spd_set_notification_on(SPDConnection*, SPDNotification) { return 0; }

int spd_set_language(SPDConnection*, const char* language) {
    log_line(std::string("language ") + language);
    return 0;
}

int spd_cancel(SPDConnection*) {
    if (speaking.exchange(0) != 0) log_line("cancel");
    return 0;
}

int spd_say(SPDConnection* connection, SPDPriority, const char* text) {
    std::string line = std::string("say ") + text;
    for (char& c : line)
        if (c == '\n') c = '|';
    log_line(line);
    const size_t message = ++next_message;
    speaking.store(message);
    std::thread([connection, message] {
        std::this_thread::sleep_for(std::chrono::milliseconds(say_milliseconds()));
        size_t expected = message;
        if (speaking.compare_exchange_strong(expected, 0) && connection->callback_end)
            connection->callback_end(message, 1, SPD_EVENT_END);
    }).detach();
    return int(message);
}

}  // extern "C"
