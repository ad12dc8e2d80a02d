// The preview's HTTP server (cpp-httplib) on 127.0.0.1: the site of preview_site.h, listening
// in threads of its own until stopped.
#pragma once

#include <filesystem>
#include <memory>
#include <thread>

#include "kit/serve/live_state.h"

namespace kit {

class PreviewServer {
public:
    // `web` is the web build's folder. Binds 127.0.0.1:port (0: a free port); KitError when it
    // cannot.
    PreviewServer(const std::filesystem::path& web, LiveState& state, int port);
    ~PreviewServer();
    PreviewServer(const PreviewServer&) = delete;
    PreviewServer& operator=(const PreviewServer&) = delete;

    int port() const { return port_; }
    // Answers requests from now on.
    void start();
    // Ends the streams of builds (the state is stopped), stops listening and waits until every
    // request has been answered.
    void stop();

private:
    struct Http;
    std::unique_ptr<Http> http_;
    LiveState& state_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace kit
