// The window host under a virtual X display (Xvfb): the window shows what the headless host
// pictures for the same script, keys typed into it with xdotool reach the program, and without a
// display the host says so.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "host/shared/link.h"
#include "host/shared/picture_layout.h"
#include "host/shared/scaled_picture.h"
#include "kit/formats/png_image.h"
#include "support/magazine.h"
#include "support/run_vorx.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// A child process with extra environment and its standard output on a pipe.
class Child {
public:
    Child(const std::vector<std::string>& argv, const test_support::Environment& env,
          const fs::path& working_directory = {}, const fs::path& stderr_file = "/dev/null") {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        int null = open("/dev/null", O_RDONLY);
        int err = open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_ = test_support::start_process(argv, {null, out[1], err}, working_directory, env);
        close(null);
        close(err);
        close(out[1]);
        out_ = out[0];
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }

    // Reads standard output until it holds text; false when the output ends first.
    bool read_until(const std::string& text) {
        char buffer[4096];
        while (output.find(text) == std::string::npos) {
            ssize_t n = read(out_, buffer, sizeof buffer);
            if (n <= 0) return false;
            output.append(buffer, size_t(n));
        }
        return true;
    }
    bool running() {
        if (exited_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            status_ = status;
        }
        return !exited_;
    }
    int stop(int signal) {
        if (running()) {
            kill(pid_, signal);
            waitpid(pid_, &status_, 0);
            exited_ = true;
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    int wait() {
        if (!exited_) {
            waitpid(pid_, &status_, 0);
            exited_ = true;
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    int output_fd() const { return out_; }

    std::string output;

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

// A virtual X server on a display number it picks itself.
class VirtualDisplay {
public:
    VirtualDisplay() : server_({"Xvfb", "-displayfd", "1", "-screen", "0", "1600x1200x24", "-nolisten", "tcp"}, {}) {
        if (!server_.read_until("\n")) throw std::runtime_error("Xvfb did not start");
        name_ = ':' + server_.output.substr(0, server_.output.find('\n'));
    }
    ~VirtualDisplay() { server_.stop(SIGTERM); }
    const std::string& name() const { return name_; }

private:
    Child server_;
    std::string name_;
};

// The picture of a headless shot as the machine's: its colours numbered in a palette.
machine::Picture as_picture(const kit::Image& image) {
    machine::Picture p;
    p.width = image.width;
    p.height = image.height;
    p.palettes.resize(1);
    std::vector<kit::Rgb> colours;
    for (const kit::Rgb& c : image.pixels) {
        size_t i = size_t(std::find(colours.begin(), colours.end(), c) - colours.begin());
        if (i == colours.size()) {
            if (i == 256) throw std::runtime_error("more than 256 colours");
            colours.push_back(c);
            std::copy(c.begin(), c.end(), &p.palettes[0].rgb[i * 3]);
        }
        p.pixels.push_back(uint8_t(i));
    }
    return p;
}

// What a window of w x h shows of a headless shot: its 4:3 area scaled by the host's own scaler
// (tested against the layout in scaled_picture_test.cpp), black bars around it.
std::vector<kit::Rgb> window_of(const kit::Image& shot, int w, int h) {
    const host::Rect a = host::picture_area(w, h);
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4, 0);
    host::ScaledPicture scaled;
    host::draw_scaled(scaled, as_picture(shot), a.w, a.h, host::PixelFormat32{},
                      &pixels[(size_t(a.y) * size_t(w) + size_t(a.x)) * 4], w * 4, true);
    std::vector<kit::Rgb> out(size_t(w) * size_t(h));
    for (size_t i = 0; i < out.size(); ++i) out[i] = {pixels[i * 4 + 2], pixels[i * 4 + 1], pixels[i * 4]};
    return out;
}

const std::string magazine_script = "idle\ntype t\nidle\n";

// The window host's set-up: a magazine folder, a working folder (the script's shots land there,
// the host's standard error goes to its "stderr"), an empty home (F12 saves where its desktop's
// settings say), and, once a window is asked for, a virtual display of its own.
class WindowHost : public ::testing::Test {
protected:
    // The magazine: a copy of the sample the build made (the reader may rewrite vorx.cfg).
    void use_sample() {
        ASSERT_TRUE(fs::exists(test_support::sample_dir() / "vorx.AVD"))
            << "the build makes the sample magazine in " << test_support::sample_dir();
        fs::copy(test_support::sample_dir(), mag.path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    // The headless pictures of the setup dialog's device list with the cursor on (phases[0]) and
    // 8 frames later off (phases[1]): either may stand in a window that shows the dialog.
    void take_cursor_phases() {
        auto headless = test_support::run_headless(mag.path(), magazine_script + "shot h1.png\nwait 8\nshot h2.png\n",
                                                   {}, work.path());
        ASSERT_EQ(headless.exit_code, 130) << headless.err;
        phases = {kit::read_png(work / "h1.png"), kit::read_png(work / "h2.png")};
    }

    // Starts vorx `arguments` --script window.script (the script written to the working folder)
    // in a window on the virtual display, the pointer kept off the window. In the sanitizer
    // build leak reports are left out: the X11 back end's system libraries (D-Bus, modules loaded
    // and unloaded again) keep allocations to the end.
    void start_window(const std::string& script, std::vector<std::string> arguments,
                      const test_support::Environment& extra_env = {}) {
        if (!display) display.emplace();
        xdotool("mousemove 0 0");
        test_support::write_text(work / "window.script", script);
        test_support::Environment env = {{"DISPLAY", display->name()},       {"SDL_AUDIODRIVER", "dummy"},
                                         {"LSAN_OPTIONS", "detect_leaks=0"}, {"HOME", home.path().string()},
                                         {"XDG_PICTURES_DIR", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}};
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        arguments.insert(arguments.begin(), test_support::vorx_path());
        arguments.insert(arguments.end(), {"--script", "window.script"});
        vorx.emplace(arguments, env, work.path(), work / "stderr");
    }

    // vorx --dir <magazine> `options` with the script in a window, once the script has shot
    // `ready`; window is then the X window's id.
    void open_window(const std::string& script, const std::string& ready, const std::vector<std::string>& options = {},
                     const test_support::Environment& extra_env = {}) {
        std::vector<std::string> arguments = {"--dir", mag.path().string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        start_window(script, arguments, extra_env);
        ASSERT_NO_FATAL_FAILURE(wait_for_file(work / ready));
        window = command_output("DISPLAY=" + display->name() + " xdotool search --sync --name '^vorx$'");
        window = window.substr(0, window.find('\n'));
        ASSERT_FALSE(window.empty());
    }

    // xdotool on the display: its exit code.
    int xdotool(const std::string& arguments) {
        return std::system(("DISPLAY=" + display->name() + " xdotool " + arguments).c_str());
    }

    // The window as X shows it, written to file: import's exit code.
    int take_window(const fs::path& file) {
        return std::system(("DISPLAY=" + display->name() + " import -window " + window + " " + file.string()).c_str());
    }

    void wait_for_file(const fs::path& file) {
        while (!fs::exists(file)) {
            ASSERT_TRUE(vorx->running()) << "vorx ended before writing " << file;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // What the host has said so far.
    std::string said() const { return test_support::read_text(work / "stderr"); }

    void wait_until_said(const std::string& text) {
        while (said().find(text) == std::string::npos) {
            ASSERT_TRUE(vorx->running()) << "vorx ended before saying " << text;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::optional<VirtualDisplay> display;
    TempDir mag, work, home;
    std::vector<kit::Image> phases;
    std::optional<Child> vorx;  // ended before the folders and the display go
    std::string window;

private:
    static std::string command_output(const std::string& command) {
        std::string out;
        if (std::FILE* p = popen(command.c_str(), "r")) {
            char buffer[256];
            while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
            pclose(p);
        }
        return out;
    }
};

TEST_F(WindowHost, ShowsTheHeadlessPictureAndTakesKeysFromX) {
    test_support::write_config(mag.path());
    ASSERT_NO_FATAL_FAILURE(take_cursor_phases());
    const kit::Image &h1 = phases[0], &h2 = phases[1];
    ASSERT_EQ(h1.width, 720);
    ASSERT_EQ(h1.height, 400);
    ASSERT_NE(h1.pixels, h2.pixels);  // the cursor blinks

    // The same script in a window, which then stays open; the desktop of home keeps its pictures
    // in ~/Bilder.
    fs::create_directories(home / "Bilder");
    test_support::write_text(home / ".config" / "user-dirs.dirs",
                             "# written by xdg-user-dirs-update\n"
                             "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                             "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    ASSERT_NO_FATAL_FAILURE(
        open_window(magazine_script + "shot w1.png\nwait 8\nshot w2.png\nshot done.png\nwait 100000000\n", "done.png"));
    EXPECT_EQ(kit::read_png(work / "w1.png").pixels, h1.pixels);
    EXPECT_EQ(kit::read_png(work / "w2.png").pixels, h2.pixels);

    ASSERT_EQ(take_window(work / "window.png"), 0);
    kit::Image shown = kit::read_png(work / "window.png");
    ASSERT_EQ(shown.width, 1280);
    ASSERT_EQ(shown.height, 960);
    EXPECT_TRUE(shown.pixels == window_of(h1, 1280, 960) || shown.pixels == window_of(h2, 1280, 960))
        << "the window differs from the headless picture";

    // F12 saves the picture in the desktop's picture folder and says where.
    ASSERT_EQ(xdotool("windowfocus --sync " + window + " key F12"), 0);
    ASSERT_NO_FATAL_FAILURE(wait_until_said("picture saved as"));
    std::vector<fs::path> saved;
    for (const auto& e : fs::directory_iterator(home / "Bilder")) saved.push_back(e.path());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].filename().string().rfind("vorx-", 0), 0u);
    EXPECT_NE(said().find(saved[0].string()), std::string::npos);
    kit::Image f12 = kit::read_png(saved[0]);
    EXPECT_TRUE(f12.pixels == h1.pixels || f12.pixels == h2.pixels);

    // Keys from X: "0" chooses no music, and the dialog asks for the colours.
    ASSERT_EQ(xdotool("key 0"), 0);
    ASSERT_TRUE(vorx->read_until("9 - seledynowy\r\n")) << vorx->output;

    // Closing the window (SDL turns SIGTERM into a quit event) closes the machine: 130.
    EXPECT_EQ(vorx->stop(SIGTERM), 130);
}

// The window at --scale 1 and then resized: the picture fills the largest 4:3 area at each size,
// the text screen's 720 columns averaged into 640 at the smaller one, none lost.
TEST_F(WindowHost, ThePictureFillsTheWindowAtEverySize) {
    test_support::write_config(mag.path());
    ASSERT_NO_FATAL_FAILURE(take_cursor_phases());
    const kit::Image &h1 = phases[0], &h2 = phases[1];
    ASSERT_NO_FATAL_FAILURE(
        open_window(magazine_script + "shot ready.png\nwait 100000000\n", "ready.png", {"--scale", "1"}));

    // The window as X shows it, taken again until it shows one of the two pictures at its size
    // (a resize reaches the reader a frame or two later).
    auto shows_at = [&](int w, int h) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (!vorx->running()) return false;
            const fs::path file = work / ("window-" + std::to_string(attempt) + ".png");
            if (take_window(file) != 0) return false;
            kit::Image shown = kit::read_png(file);
            if (shown.width == w && shown.height == h &&
                (shown.pixels == window_of(h1, w, h) || shown.pixels == window_of(h2, w, h)))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return false;
    };
    EXPECT_TRUE(shows_at(640, 480)) << "640x480: the text screen's 720 columns in 640";
    // To the display's corner first, so that the larger window stays on it (no window manager).
    ASSERT_EQ(xdotool("windowmove --sync " + window + " 0 0"), 0);
    ASSERT_EQ(xdotool("windowsize --sync " + window + " 1500 900"), 0);
    EXPECT_TRUE(shows_at(1500, 900)) << "1500x900: a 1200x900 area between bars";
    ASSERT_EQ(xdotool("windowsize --sync " + window + " 500 700"), 0);
    EXPECT_TRUE(shows_at(500, 700)) << "500x700: a 500x375 area, bars above and below";
    EXPECT_EQ(vorx->stop(SIGTERM), 130);
}

// Through an SDL renderer (as with a graphics processor; here SDL's own software renderer, which
// any machine has): the picture's texture scaled up by whole factors, then drawn to the area with
// linear filtering, shows what the host's own scaling shows, but for rounding.
TEST_F(WindowHost, ThroughARendererThePictureScalesTheSame) {
    test_support::write_config(mag.path());
    ASSERT_NO_FATAL_FAILURE(take_cursor_phases());
    const kit::Image &h1 = phases[0], &h2 = phases[1];
    ASSERT_NO_FATAL_FAILURE(open_window(magazine_script + "shot ready.png\nwait 100000000\n", "ready.png", {},
                                        {{"SDL_RENDER_DRIVER", "software"}}));
    ASSERT_EQ(xdotool("windowmove --sync " + window + " 0 0"), 0);
    ASSERT_EQ(xdotool("windowsize --sync " + window + " 1366 768"), 0);

    // The largest difference in any channel from either phase of the cursor, once the window
    // shows the picture at its new size.
    auto difference = [](const std::vector<kit::Rgb>& a, const std::vector<kit::Rgb>& b) {
        int most = a.size() == b.size() ? 0 : 256;
        for (size_t i = 0; i < a.size() && most < 256; ++i)
            for (size_t c = 0; c < 3; ++c) most = std::max(most, std::abs(int(a[i][c]) - int(b[i][c])));
        return most;
    };
    int least = 256;
    for (int attempt = 0; attempt < 100 && least > 3; ++attempt) {
        ASSERT_TRUE(vorx->running());
        const fs::path file = work / ("window-" + std::to_string(attempt) + ".png");
        ASSERT_EQ(take_window(file), 0);
        kit::Image shown = kit::read_png(file);
        if (shown.width != 1366 || shown.height != 768) continue;
        least = std::min({least, difference(shown.pixels, window_of(h1, 1366, 768)),
                          difference(shown.pixels, window_of(h2, 1366, 768))});
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_LE(least, 3) << "the renderer's picture differs from the host's own scaling";
    EXPECT_EQ(vorx->stop(SIGTERM), 130);
}

// The sample magazine (made by the build) in a window: a click from X, on the picture area's
// pixel that stands for (400, 100), opens the article under it as the script's click does headless.
TEST_F(WindowHost, AMouseClickLandsWhereTheScriptsDoes) {
    ASSERT_NO_FATAL_FAILURE(use_sample());
    auto headless = test_support::run_headless(
        mag.path(), "idle\npress n\nidle\nmouse 400 100\nclick left\nidle\nshot h.png\n", {}, work.path());
    ASSERT_EQ(headless.exit_code, 130) << headless.err;

    // 200 frames (almost 3 s) for the click to come from X before the script looks for idle.
    ASSERT_NO_FATAL_FAILURE(
        open_window("idle\npress n\nidle\nshot ready.png\nwait 200\nidle\nshot w.png\nwait 100000000\n", "ready.png"));
    // In the 1280x960 window pixel 400 spans x 800..801, scan line 100 spans y 275..277.
    ASSERT_EQ(xdotool("mousemove --window " + window + " 801 276 click 1"), 0);
    ASSERT_NO_FATAL_FAILURE(wait_for_file(work / "w.png"));
    vorx->stop(SIGTERM);
    kit::Image h = kit::read_png(work / "h.png"), w = kit::read_png(work / "w.png");
    ASSERT_EQ(w.width, 640);
    EXPECT_TRUE(w.pixels == h.pixels) << "the window's click did not do what the script's did";
}

// Opened at a link the window shows the screen it leads to, the headless host's picture of it;
// Ctrl+L puts the same link on the clipboard and says it, Ctrl+C copies the text, and neither
// reaches the magazine.
TEST_F(WindowHost, OpensAtALinkAndCopiesTheLinkAndTheText) {
    ASSERT_NO_FATAL_FAILURE(use_sample());
    auto headless = test_support::run_headless(
        mag.path(), "idle\npress n\nidle\npress enter\nidle\npress right\nidle\nlink h.link\nshot h.png\n", {},
        work.path());
    ASSERT_EQ(headless.exit_code, 130) << headless.err;
    std::string link = test_support::read_text(work / "h.link");
    link.pop_back();  // the line feed

    ASSERT_NO_FATAL_FAILURE(open_window("shot w.png\nwait 100000000\n", "w.png", {"--at", link}));
    EXPECT_TRUE(kit::read_png(work / "w.png").pixels == kit::read_png(work / "h.png").pixels);

    ASSERT_EQ(xdotool("windowfocus --sync " + window + " key ctrl+c key ctrl+l"), 0);
    // The link now: the way here, and whatever the window's pointer did since.
    const std::string saying = "vorx: the link to this screen is on the clipboard: ?at=";
    ASSERT_NO_FATAL_FAILURE(wait_until_said("\n"));
    const std::string line = said();
    ASSERT_EQ(line.rfind(saying, 0), 0u) << line;
    const std::string made = line.substr(saying.size() - 4, line.size() - saying.size() + 3);  // "?at=..."
    EXPECT_EQ(vorx->stop(SIGTERM), 130);
    EXPECT_EQ(said(), line);  // the clipboard took the text too
    // Headless, that link arrives: it was made at rest, with nothing held (Ctrl stayed the
    // window's), its picture checked.
    TempDir again;
    fs::copy(test_support::sample_dir(), again.path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    auto reopened = test_support::run_headless(again.path(), "shot r.png\n", {"--at", made}, work.path());
    EXPECT_EQ(reopened.exit_code, 130);
    EXPECT_EQ(reopened.err, "");
    std::string error;
    auto window_link = host::decode_link(made, error);
    ASSERT_TRUE(window_link) << error;
    EXPECT_TRUE(window_link->picture);
    EXPECT_EQ(test_support::read_bytes(mag / "vorx.cfg"),
              test_support::read_bytes(test_support::sample_dir() / "vorx.cfg"));
}

// A scripted reading in the window keeps its place when it ends; the next start says where
// --resume goes on, and --resume under a script of only idle and shot shows the last screen.
TEST_F(WindowHost, ResumeOpensWhereTheLastReadingStopped) {
    ASSERT_NO_FATAL_FAILURE(use_sample());
    const test_support::Environment state = {{"XDG_STATE_HOME", (home / "state").string()}};
    start_window("idle\npress n\nidle\npress enter\nidle\npress right\nidle\nshot last.png\n",
                 {"--dir", mag.path().string()}, state);
    ASSERT_EQ(vorx->wait(), 130);
    EXPECT_EQ(said(), "");
    start_window("idle\n", {"--dir", mag.path().string()}, state);
    ASSERT_EQ(vorx->wait(), 130);
    EXPECT_EQ(said(), "vorx: --resume goes on at Jak czytać magazyn, page 2\n");
    start_window("idle\nshot resumed.png\n", {"--dir", mag.path().string(), "--resume"}, state);
    ASSERT_EQ(vorx->wait(), 130);
    EXPECT_EQ(said(), "");
    EXPECT_TRUE(kit::read_png(work / "resumed.png").pixels == kit::read_png(work / "last.png").pixels);
}

// While a long link is replayed the window takes its events: closing it ends the run at once
// (exit code 130), before the replay would have missed and started the magazine afresh.
TEST_F(WindowHost, ClosingIsHonouredWhileALinkIsReplayed) {
    ASSERT_NO_FATAL_FAILURE(use_sample());
    auto key = [](uint8_t make, bool down) {
        host::LinkEvent e;
        e.kind = down ? host::LinkEvent::Kind::key_down : host::LinkEvent::Kind::key_up;
        e.key = machine::KeyCode{make, false};
        e.when_waiting = down;
        e.frames = down ? 0 : 1;
        return e;
    };
    host::Link link;
    link.events = {key(0x31, true), key(0x31, false)};
    for (int i = 0; i < 2000; ++i)
        for (uint8_t make : {uint8_t(0x1C), uint8_t(0x01)}) {  // an article opened and closed
            link.events.push_back(key(make, true));
            link.events.push_back(key(make, false));
        }
    start_window("idle\n", {"--dir", mag.path().string(), "--at", host::link_query(link)});
    ASSERT_EQ(std::system(("DISPLAY=" + display->name() + " xdotool search --sync --name '^vorx$' >/dev/null").c_str()),
              0);
    EXPECT_EQ(vorx->stop(SIGTERM), 130);
    EXPECT_EQ(said(), "") << "the replay ran to its end before the window closed";
    EXPECT_TRUE(vorx->output.empty());
}

// Ctrl+M mutes the window's sound and turns it on again, saying so; it never reaches the magazine.
TEST_F(WindowHost, CtrlMMutesTheSound) {
    ASSERT_NO_FATAL_FAILURE(use_sample());
    ASSERT_NO_FATAL_FAILURE(
        open_window("idle\npress n\nidle\nshot ready.png\nwait 100000000\n", "ready.png", {"--volume", "40"}));
    ASSERT_EQ(xdotool("windowfocus --sync " + window + " key ctrl+m"), 0);
    ASSERT_NO_FATAL_FAILURE(wait_until_said("vorx: the sound is muted (Ctrl+M turns it on)\n"));
    ASSERT_EQ(xdotool("windowfocus --sync " + window + " key ctrl+m"), 0);
    ASSERT_NO_FATAL_FAILURE(wait_until_said("vorx: the sound is on\n"));
    EXPECT_EQ(vorx->stop(SIGTERM), 130);
    EXPECT_EQ(said(), "vorx: the sound is muted (Ctrl+M turns it on)\nvorx: the sound is on\n");
}

// ALSA asked for a card that is not there: the sound library's complaints (ALSA's configuration
// errors, SDL's) stay away, and the reader says it in one line of its own and reads on.
TEST_F(WindowHost, WithoutASoundDeviceOneLineSaysSo) {
    test_support::write_config(mag.path());
    test_support::write_bytes(mag / "vorx.AVD", {});
    start_window("idle\nquit\n", {mag.path().string()}, {{"SDL_AUDIODRIVER", "alsa"}, {"AUDIODEV", "hw:99"}});
    EXPECT_EQ(vorx->wait(), 130);
    EXPECT_EQ(said(), "vorx: no sound device: reading without sound\n");
}

TEST_F(WindowHost, WithoutADisplayItSaysSoAndExitsWith3) {
    test_support::write_config(mag.path());
    vorx.emplace(std::vector<std::string>{test_support::vorx_path(), "--dir", mag.path().string()},
                 test_support::Environment{
                     {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}},
                 work.path(), work / "stderr");
    EXPECT_EQ(vorx->wait(), 3);
    const std::string message = said();
    EXPECT_EQ(message.rfind("vorx: no display", 0), 0u) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
    EXPECT_TRUE(vorx->output.empty());
}

}  // namespace
