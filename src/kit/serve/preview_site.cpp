/*
 * Decides what each request of the preview gets, without touching a socket. preview_reply checks
 * the method, then the Host header, then has site_path cut the target into names. The magazine,
 * the live script and the service worker are answered from memory, the event stream is only
 * flagged for the server to hold open, and the rest goes to the web build's folder. Nothing is
 * kept here between requests.
 */
#include "kit/serve/preview_site.h"

#include <cctype>

#include "kit/live_page_files.h"

namespace kit {

namespace {

SiteAnswer text_answer(const char* type, std::string body) {
    SiteAnswer a;
    a.status = 200;
    a.type = type;
    a.body = std::move(body);
    return a;
}

SiteAnswer status_answer(int status) {
    SiteAnswer a;
    a.status = status;
    return a;
}

// The port is part of the match: with local_port 8123, "LocalHost:8123" passes and a bare
// "localhost" does not, since a client leaves the port out only when it is 80.
bool host_is_this_server(const std::string& host, int local_port) {
    std::string h;
    for (char c : host) h += char(std::tolower(static_cast<unsigned char>(c)));
    const std::string port = ":" + std::to_string(local_port);
    if (local_port == 80 && (h == "127.0.0.1" || h == "localhost")) return true;
    return h == "127.0.0.1" + port || h == "localhost" + port;
}

SiteAnswer magazine_file(const std::string& name, const LiveState& state) {
    // The shared pointer keeps this build alive while its bytes are copied, even when another one
    // is published meanwhile.
    const std::shared_ptr<const MagazineFiles> m = state.magazine();
    if (!m) return status_answer(404);
    // Any name but the first two means the module, so the caller must have checked the name, as
    // preview_reply does.
    const Bytes* bytes = name == "vorx.AVD" ? &m->archive : name == "vorx.cfg" ? &m->config : &m->module;
    if (bytes->empty()) return status_answer(404);
    return text_answer("application/octet-stream", std::string(bytes->begin(), bytes->end()));
}

}  // namespace

std::string with_live_script(const std::string& page) {
    const std::string script = "<script src=\"/vorxkit-serve/live.js\"></script>\n";
    // The last closing tag is the one taken, so the same text earlier in the page, say inside a
    // script, is not split.
    const size_t body = page.rfind("</body>");
    if (body == std::string::npos) return page + script;
    return page.substr(0, body) + script + page.substr(body);
}

std::string preview_address(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/?magazine=magazine/"; }

PreviewReply preview_reply(const std::string& method, const std::string& target, const std::string& host,
                           int local_port, const std::filesystem::path& web, const LiveState& state) {
    PreviewReply reply;
    if (method != "GET" && method != "HEAD") {
        reply.answer = status_answer(405);
        return reply;
    }
    if (!host.empty() && !host_is_this_server(host, local_port)) {
        reply.answer = status_answer(400);
        return reply;
    }
    const SitePath path = site_path(target, local_port);
    const std::vector<std::string>& n = path.names;
    // A refused path skips the special names and reaches answer_from_folder, which turns it into
    // its status.
    if (!path.refused && !n.empty()) {
        if (n[0] == "magazine") {
            if (n.size() == 1 && !path.folder) {
                reply.answer.status = 301;
                reply.answer.location = location_of(n, true, path.query);
            } else if (n.size() == 2 && !path.folder &&
                       (n[1] == "vorx.AVD" || n[1] == "vorx.cfg" || n[1] == "simply.mod")) {
                reply.answer = magazine_file(n[1], state);
            } else {
                reply.answer = status_answer(404);
            }
            return reply;
        }
        if (n[0] == "vorxkit-serve") {
            if (n.size() == 2 && !path.folder && n[1] == "live.js")
                reply.answer = text_answer("text/javascript; charset=utf-8", live_script_js);
            else if (n.size() == 2 && !path.folder && n[1] == "events")
                reply.events = true;
            else
                reply.answer = status_answer(404);
            return reply;
        }
        if (n.size() == 1 && !path.folder && n[0] == "sw.js") {
            reply.answer = text_answer("text/javascript; charset=utf-8", live_worker_js);
            return reply;
        }
    }
    reply.answer = answer_from_folder(web, path);
    // "/" has no names and folder set, so it counts as the page just as "/index.html" does.
    const bool page = !path.refused && ((n.empty() && path.folder) || (n.size() == 1 && n[0] == "index.html"));
    if (page && reply.answer.status == 200) reply.answer.body = with_live_script(reply.answer.body);
    return reply;
}

}  // namespace kit
