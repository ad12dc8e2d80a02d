#include "kit/serve/preview_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "kit/formats/kit_files.h"
#include "kit/serve/preview_site.h"

namespace kit {

namespace fs = std::filesystem;

namespace {

// Requests answered at once; each open stream of builds (a page) holds one while it lasts.
constexpr size_t server_threads = 16;
// How long a stream stays silent before a comment line tests that its page is still there.
constexpr std::chrono::milliseconds stream_heartbeat{15000};

const char* status_text(int status) {
    switch (status) {
    case 301:
        return "Moved Permanently";
    case 400:
        return "Bad Request";
    case 405:
        return "Method Not Allowed";
    default:
        return "Not Found";
    }
}

}  // namespace

struct PreviewServer::Http {
    httplib::Server server;
    fs::path web;
    std::atomic<bool> ended{false};  // listening has returned
};

PreviewServer::PreviewServer(const fs::path& web, LiveState& state, int port)
    : http_(std::make_unique<Http>()), state_(state) {
    std::error_code ec;
    http_->web = fs::canonical(web, ec);
    if (ec) throw KitError(web.string() + ": " + ec.message());
    httplib::Server& s = http_->server;
    s.new_task_queue = [] { return new httplib::ThreadPool(server_threads); };
    // An idle connection is let go after a second, so that stopping never waits longer.
    s.set_keep_alive_timeout(1);
    s.set_payload_max_length(64 * 1024);
    // The port is this server's alone: SO_REUSEADDR for a port just let go, never SO_REUSEPORT
    // (the library's default), with which a second server would share it.
    s.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        const PreviewReply reply =
            preview_reply(req.method, req.target, req.get_header_value("Host"), req.local_port, http_->web, state_);
        res.set_header("Cache-Control", "no-cache");
        res.set_header("X-Content-Type-Options", "nosniff");
        if (reply.events) {
            res.status = 200;
            auto seen = std::make_shared<int>(-1);
            res.set_chunked_content_provider("text/event-stream", [this, seen](size_t, httplib::DataSink& sink) {
                const LiveState::Change c = state_.wait_past(*seen, stream_heartbeat);
                if (c.stopped) {
                    sink.done();
                    return true;
                }
                const std::string text = c.version > *seen ? c.text : std::string(":\n\n");
                *seen = c.version;
                return sink.write(text.data(), text.size());
            });
            return httplib::Server::HandlerResponse::Handled;
        }
        const SiteAnswer& a = reply.answer;
        res.status = a.status;
        if (a.status == 200) {
            res.set_content(a.body, a.type.c_str());
        } else {
            if (a.status == 301) res.set_header("Location", a.location);
            if (a.status == 405) {
                res.set_header("Allow", "GET, HEAD");
                res.set_header("Connection", "close");
            }
            res.set_content(std::string(status_text(a.status)) + "\n", "text/plain; charset=utf-8");
        }
        return httplib::Server::HandlerResponse::Handled;
    });
    errno = 0;
    port_ = port ? (s.bind_to_port("127.0.0.1", port) ? port : -1) : s.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw KitError("cannot listen on 127.0.0.1:" + std::to_string(port) +
                       (errno ? std::string(": ") + std::strerror(errno) : std::string()));
}

PreviewServer::~PreviewServer() { stop(); }

void PreviewServer::start() {
    thread_ = std::thread([this] {
        http_->server.listen_after_bind();
        http_->ended = true;
    });
}

void PreviewServer::stop() {
    state_.stop();
    if (thread_.joinable()) {
        // Listening starts in the thread: stop() before it would be lost.
        while (!http_->server.is_running() && !http_->ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        http_->server.stop();
        thread_.join();
    }
}

}  // namespace kit
