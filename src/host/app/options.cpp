#include "host/app/options.h"
#include "common/shown_text.h"

#include <charconv>
#include <string_view>

namespace host {

const char usage_text[] =
    "usage: vorx [OPTIONS] [MAGAZINE]\n"
    "options: [--dir DIR] [--headless] [--script FILE|-] [--no-mouse] [--no-player]\n"
    "         [--audio-out FILE.wav] [--trace FILE] [--stats] [--scale N] [--fullscreen]\n"
    "         [--at LINK] [--resume] [--volume PERCENT] [--help] [--version]\n"
    "\n"
    "Reads the magazine in the folder MAGAZINE (default: the current directory) in a window;\n"
    "MAGAZINE may be a .zip of the magazine's files, read in place (the setup kept in\n"
    "$XDG_STATE_HOME/vorx/).\n"
    "\n"
    "  --dir DIR             the magazine's directory, as MAGAZINE\n"
    "  --headless            no window and no sound device, as fast as possible; needs --script\n"
    "  --script FILE         input script, one command a line; - reads it from standard input\n"
    "  --no-mouse            run without a mouse driver\n"
    "  --no-player           run without the resident module player\n"
    "  --audio-out FILE.wav  write the sound to a WAV file\n"
    "  --trace FILE          write port accesses, interrupt calls and frames to FILE\n"
    "  --stats               at the end: frames, virtual, wall and process seconds on standard error\n"
    "  --scale N             first window size: N times 640x480 (default 2)\n"
    "  --fullscreen          start in full screen (Alt+Enter or F11 switches)\n"
    "  --at LINK             open at the screen a link names (an address or its ?at=... query)\n"
    "  --resume              open where the last reading of this magazine stopped\n"
    "  --volume PERCENT      the sound's level in the window, 0 to 100 (Ctrl+M mutes)\n"
    "  --help                this text\n"
    "  --version             the reader's version\n"
    "\n"
    "In the window F12 saves the picture as a PNG file, Ctrl+C copies the text shown, Ctrl+L\n"
    "the link to the screen, Ctrl+M mutes the sound. Script commands: press KEY, down KEY, up KEY,\n"
    "type TEXT, mouse X Y, button left|right down|up, click left|right, wait N, idle, shot FILE.png,\n"
    "record DIR, record off, text FILE, link FILE, quit.\n";

namespace {

bool take_magazine(const std::string& argument, std::optional<std::string>& magazine, std::string& error) {
    if (magazine) {
        error = "one magazine at a time: " + vorx::quoted_text(*magazine) + " and " + vorx::quoted_text(argument);
        return false;
    }
    magazine = argument;
    return true;
}

}  // namespace

ParsedOptions parse_options(const std::vector<std::string>& args) {
    ParsedOptions r;
    Options& o = r.options;
    std::optional<std::string> magazine;  // the positional argument
    bool directory_option = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inline_value;
        if (name.rfind("--", 0) == 0) {
            if (size_t eq = name.find('='); eq != std::string::npos) {
                inline_value = name.substr(eq + 1);
                name.resize(eq);
            }
        }
        auto value = [&]() -> std::optional<std::string> {
            if (inline_value) return inline_value;
            if (i + 1 < args.size()) return args[++i];
            r.error = "option " + vorx::shown_text(name) + " needs a value";
            return std::nullopt;
        };
        auto flag = [&](bool& target, bool v) {
            if (inline_value) {
                r.error = "option " + vorx::shown_text(name) + " takes no value";
                return false;
            }
            target = v;
            return true;
        };
        bool ok = true;
        if (name == "--") {
            // Everything after it is the magazine, even a name that starts with a dash.
            for (++i; ok && i < args.size(); ++i) ok = take_magazine(args[i], magazine, r.error);
            break;
        } else if (name == "--dir") {
            auto v = value();
            if ((ok = bool(v))) {
                o.directory = *v;
                directory_option = true;
            }
        } else if (name == "--script") {
            auto v = value();
            if ((ok = bool(v))) o.script = *v;
        } else if (name == "--audio-out") {
            auto v = value();
            if ((ok = bool(v))) o.audio_out = *v;
        } else if (name == "--trace") {
            auto v = value();
            if ((ok = bool(v))) o.trace = *v;
        } else if (name == "--scale") {
            auto v = value();
            if ((ok = bool(v))) {
                int n = 0;
                auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
                if (ec != std::errc() || end != v->data() + v->size() || n < 1 || n > 16) {
                    r.error = "--scale needs a whole number from 1 to 16, not " + vorx::quoted_text(*v);
                    ok = false;
                } else {
                    o.scale = n;
                }
            }
        } else if (name == "--at") {
            auto v = value();
            if ((ok = bool(v))) {
                std::string why;
                o.at = decode_link(*v, why);
                if (!o.at) {
                    r.error = "--at: " + why;
                    ok = false;
                }
            }
        } else if (name == "--volume") {
            auto v = value();
            if ((ok = bool(v))) {
                int n = 0;
                std::string_view digits = *v;
                if (!digits.empty() && digits.back() == '%') digits.remove_suffix(1);
                auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
                if (ec != std::errc() || end != digits.data() + digits.size() || n < 0 || n > 100) {
                    r.error = "--volume needs a whole number from 0 to 100, not " + vorx::quoted_text(*v);
                    ok = false;
                } else {
                    o.volume = n;
                }
            }
        } else if (name == "--resume") {
            ok = flag(o.resume, true);
        } else if (name == "--headless") {
            ok = flag(o.headless, true);
        } else if (name == "--no-mouse") {
            ok = flag(o.mouse, false);
        } else if (name == "--no-player") {
            ok = flag(o.player, false);
        } else if (name == "--stats") {
            ok = flag(o.stats, true);
        } else if (name == "--fullscreen") {
            ok = flag(o.fullscreen, true);
        } else if (name == "--help" || name == "-h") {
            ok = flag(o.help, true);
        } else if (name == "--version") {
            ok = flag(o.version, true);
        } else if (name.size() > 1 && name[0] == '-') {
            r.error = "unknown option " + vorx::quoted_text(name);
            ok = false;
        } else {
            ok = take_magazine(name, magazine, r.error);
        }
        if (!ok) return r;
    }
    if (o.help || o.version) return r;
    if (magazine) {
        if (directory_option) {
            r.error = "the magazine is given twice: " + vorx::quoted_text(*magazine) + " and --dir " +
                      vorx::shown_text(o.directory);
            return r;
        }
        o.directory = *magazine;
    }
    if (o.resume && o.at) {
        r.error = "--at and --resume: one screen to open at";
        return r;
    }
    if (o.headless && !o.script) r.error = "--headless needs --script FILE (or --script - for standard input)";
    return r;
}

}  // namespace host
