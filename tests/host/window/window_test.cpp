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

std::string command_output(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

void wait_for_file(const fs::path& file, Child& child) {
    while (!fs::exists(file)) {
        ASSERT_TRUE(child.running()) << "vorx ended before writing " << file;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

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

// The window's environment. In the sanitizer build leak reports are left out: the X11 back end's
// system libraries (D-Bus, modules loaded and unloaded again) keep allocations to the end.
// F12 saves its pictures in home.
test_support::Environment window_env(const VirtualDisplay& display, const fs::path& home) {
    return {{"DISPLAY", display.name()}, {"SDL_AUDIODRIVER", "dummy"},       {"LSAN_OPTIONS", "detect_leaks=0"},
            {"HOME", home.string()},     {"XDG_PICTURES_DIR", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}};
}

const std::string magazine_script = "idle\ntype t\nidle\n";

TEST(WindowHost, ShowsTheHeadlessPictureAndTakesKeysFromX) {
    VirtualDisplay display;
    std::string d = "DISPLAY=" + display.name();
    TempDir mag;
    test_support::write_config(mag.path());
    TempDir work;

    // The headless pictures: the dialog's device list, with the cursor on and 8 frames later off.
    auto headless =
        test_support::run_headless(mag.path(), magazine_script + "shot h1.png\nwait 8\nshot h2.png\n", {}, work.path());
    ASSERT_EQ(headless.exit_code, 130) << headless.err;
    kit::Image h1 = kit::read_png(work / "h1.png"), h2 = kit::read_png(work / "h2.png");
    ASSERT_EQ(h1.width, 720);
    ASSERT_EQ(h1.height, 400);
    ASSERT_NE(h1.pixels, h2.pixels);  // the cursor blinks

    // The same script in a window, which then stays open (the pointer kept off the window).
    std::system(("DISPLAY=" + display.name() + " xdotool mousemove 0 0").c_str());
    test_support::write_bytes(
        work / "window.script",
        test_support::bytes_of(magazine_script + "shot w1.png\nwait 8\nshot w2.png\nshot done.png\nwait 100000000\n"));
    TempDir home;  // whose desktop keeps its pictures in ~/Bilder
    fs::create_directories(home / ".config");
    fs::create_directories(home / "Bilder");
    test_support::write_bytes(home / ".config" / "user-dirs.dirs",
                              test_support::bytes_of("# written by xdg-user-dirs-update\n"
                                                     "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                     "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"));
    Child vorx({test_support::vorx_path(), "--dir", mag.path().string(), "--script", "window.script"},
               window_env(display, home.path()), work.path(), work / "stderr");
    wait_for_file(work / "done.png", vorx);
    EXPECT_EQ(kit::read_png(work / "w1.png").pixels, h1.pixels);
    EXPECT_EQ(kit::read_png(work / "w2.png").pixels, h2.pixels);

    std::string id = command_output(d + " xdotool search --sync --name '^vorx$'");
    id = id.substr(0, id.find('\n'));
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(std::system((d + " import -window " + id + " " + (work / "window.png").string()).c_str()), 0);
    kit::Image window = kit::read_png(work / "window.png");
    ASSERT_EQ(window.width, 1280);
    ASSERT_EQ(window.height, 960);
    EXPECT_TRUE(window.pixels == window_of(h1, 1280, 960) || window.pixels == window_of(h2, 1280, 960))
        << "the window differs from the headless picture";

    // F12 saves the picture in the desktop's picture folder and says where.
    ASSERT_EQ(std::system((d + " xdotool windowfocus --sync " + id + " key F12").c_str()), 0);
    while (test_support::read_text(work / "stderr").find("picture saved as") == std::string::npos) {
        ASSERT_TRUE(vorx.running());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<fs::path> saved;
    for (const auto& e : fs::directory_iterator(home / "Bilder")) saved.push_back(e.path());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].filename().string().rfind("vorx-", 0), 0u);
    EXPECT_NE(test_support::read_text(work / "stderr").find(saved[0].string()), std::string::npos);
    kit::Image f12 = kit::read_png(saved[0]);
    EXPECT_TRUE(f12.pixels == h1.pixels || f12.pixels == h2.pixels);

    // Keys from X: "0" chooses no music, and the dialog asks for the colours.
    ASSERT_EQ(std::system((d + " xdotool key 0").c_str()), 0);
    ASSERT_TRUE(vorx.read_until("9 - seledynowy\r\n")) << vorx.output;

    // Closing the window (SDL turns SIGTERM into a quit event) closes the machine: 130.
    EXPECT_EQ(vorx.stop(SIGTERM), 130);
}

// The window at --scale 1 and then resized: the picture fills the largest 4:3 area at each size,
// the text screen's 720 columns averaged into 640 at the smaller one, none lost.
TEST(WindowHost, ThePictureFillsTheWindowAtEverySize) {
    VirtualDisplay display;
    std::string d = "DISPLAY=" + display.name();
    TempDir mag;
    test_support::write_config(mag.path());
    TempDir work;
    // The dialog's device list with the cursor blinking: either phase may stand in the window.
    auto headless =
        test_support::run_headless(mag.path(), magazine_script + "shot h1.png\nwait 8\nshot h2.png\n", {}, work.path());
    ASSERT_EQ(headless.exit_code, 130) << headless.err;
    const kit::Image h1 = kit::read_png(work / "h1.png"), h2 = kit::read_png(work / "h2.png");

    std::system((d + " xdotool mousemove 0 0").c_str());
    test_support::write_bytes(work / "window.script",
                              test_support::bytes_of(magazine_script + "shot ready.png\nwait 100000000\n"));
    TempDir home;
    Child vorx({test_support::vorx_path(), "--dir", mag.path().string(), "--scale", "1", "--script", "window.script"},
               window_env(display, home.path()), work.path(), work / "stderr");
    wait_for_file(work / "ready.png", vorx);
    std::string id = command_output(d + " xdotool search --sync --name '^vorx$'");
    id = id.substr(0, id.find('\n'));
    ASSERT_FALSE(id.empty());

    // The window as X shows it, taken again until it shows one of the two pictures at its size
    // (a resize reaches the reader a frame or two later).
    auto shows_at = [&](int w, int h) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (!vorx.running()) return false;
            const fs::path file = work / ("window-" + std::to_string(attempt) + ".png");
            if (std::system((d + " import -window " + id + " " + file.string()).c_str()) != 0) return false;
            kit::Image window = kit::read_png(file);
            if (window.width == w && window.height == h &&
                (window.pixels == window_of(h1, w, h) || window.pixels == window_of(h2, w, h)))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return false;
    };
    EXPECT_TRUE(shows_at(640, 480)) << "640x480: the text screen's 720 columns in 640";
    // To the display's corner first, so that the larger window stays on it (no window manager).
    ASSERT_EQ(std::system((d + " xdotool windowmove --sync " + id + " 0 0").c_str()), 0);
    ASSERT_EQ(std::system((d + " xdotool windowsize --sync " + id + " 1500 900").c_str()), 0);
    EXPECT_TRUE(shows_at(1500, 900)) << "1500x900: a 1200x900 area between bars";
    ASSERT_EQ(std::system((d + " xdotool windowsize --sync " + id + " 500 700").c_str()), 0);
    EXPECT_TRUE(shows_at(500, 700)) << "500x700: a 500x375 area, bars above and below";
    EXPECT_EQ(vorx.stop(SIGTERM), 130);
}

// Through an SDL renderer (as with a graphics processor; here SDL's own software renderer, which
// any machine has): the picture's texture scaled up by whole factors, then drawn to the area with
// linear filtering, shows what the host's own scaling shows, but for rounding.
TEST(WindowHost, ThroughARendererThePictureScalesTheSame) {
    VirtualDisplay display;
    std::string d = "DISPLAY=" + display.name();
    TempDir mag;
    test_support::write_config(mag.path());
    TempDir work;
    auto headless =
        test_support::run_headless(mag.path(), magazine_script + "shot h1.png\nwait 8\nshot h2.png\n", {}, work.path());
    ASSERT_EQ(headless.exit_code, 130) << headless.err;
    const kit::Image h1 = kit::read_png(work / "h1.png"), h2 = kit::read_png(work / "h2.png");

    std::system((d + " xdotool mousemove 0 0").c_str());
    test_support::write_bytes(work / "window.script",
                              test_support::bytes_of(magazine_script + "shot ready.png\nwait 100000000\n"));
    TempDir home;
    test_support::Environment env = window_env(display, home.path());
    env.push_back({"SDL_RENDER_DRIVER", "software"});
    Child vorx({test_support::vorx_path(), "--dir", mag.path().string(), "--script", "window.script"}, env, work.path(),
               work / "stderr");
    wait_for_file(work / "ready.png", vorx);
    std::string id = command_output(d + " xdotool search --sync --name '^vorx$'");
    id = id.substr(0, id.find('\n'));
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(std::system((d + " xdotool windowmove --sync " + id + " 0 0").c_str()), 0);
    ASSERT_EQ(std::system((d + " xdotool windowsize --sync " + id + " 1366 768").c_str()), 0);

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
        ASSERT_TRUE(vorx.running());
        const fs::path file = work / ("window-" + std::to_string(attempt) + ".png");
        ASSERT_EQ(std::system((d + " import -window " + id + " " + file.string()).c_str()), 0);
        kit::Image window = kit::read_png(file);
        if (window.width != 1366 || window.height != 768) continue;
        least = std::min({least, difference(window.pixels, window_of(h1, 1366, 768)),
                          difference(window.pixels, window_of(h2, 1366, 768))});
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_LE(least, 3) << "the renderer's picture differs from the host's own scaling";
    EXPECT_EQ(vorx.stop(SIGTERM), 130);
}

// The sample magazine (made by the build) in a window: a click from X, on the picture area's
// pixel that stands for (400, 100), opens the article under it as the script's click does headless.
TEST(WindowHost, AMouseClickLandsWhereTheScriptsDoes) {
    fs::path sample = fs::path(test_support::vorx_path()).parent_path() / "sample";
    ASSERT_TRUE(fs::exists(sample / "vorx.AVD")) << "the build makes the sample magazine in " << sample;
    VirtualDisplay display;
    std::string d = "DISPLAY=" + display.name();
    TempDir mag;  // a copy: the reader may rewrite vorx.cfg
    fs::copy(sample, mag.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    TempDir work;

    auto headless = test_support::run_headless(
        mag.path(), "idle\npress n\nidle\nmouse 400 100\nclick left\nidle\nshot h.png\n", {}, work.path());
    ASSERT_EQ(headless.exit_code, 130) << headless.err;

    std::system((d + " xdotool mousemove 0 0").c_str());
    // 200 frames (almost 3 s) for the click to come from X before the script looks for idle.
    test_support::write_bytes(work / "window.script",
                              test_support::bytes_of("idle\npress n\nidle\nshot ready.png\nwait 200\nidle\n"
                                                     "shot w.png\nwait 100000000\n"));
    TempDir home;
    Child vorx({test_support::vorx_path(), "--dir", mag.path().string(), "--script", "window.script"},
               window_env(display, home.path()), work.path(), work / "stderr");
    wait_for_file(work / "ready.png", vorx);
    std::string id = command_output(d + " xdotool search --sync --name '^vorx$'");
    id = id.substr(0, id.find('\n'));
    // In the 1280x960 window pixel 400 spans x 800..801, scan line 100 spans y 275..277.
    ASSERT_EQ(std::system((d + " xdotool mousemove --window " + id + " 801 276 click 1").c_str()), 0);
    wait_for_file(work / "w.png", vorx);
    vorx.stop(SIGTERM);
    kit::Image h = kit::read_png(work / "h.png"), w = kit::read_png(work / "w.png");
    ASSERT_EQ(w.width, 640);
    EXPECT_TRUE(w.pixels == h.pixels) << "the window's click did not do what the script's did";
}

// Opened at a link the window shows the screen it leads to, the headless host's picture of it;
// Ctrl+L puts the same link on the clipboard and says it, Ctrl+C copies the text, and neither
// reaches the magazine.
TEST(WindowHost, OpensAtALinkAndCopiesTheLinkAndTheText) {
    fs::path sample = fs::path(test_support::vorx_path()).parent_path() / "sample";
    ASSERT_TRUE(fs::exists(sample / "vorx.AVD")) << "the build makes the sample magazine in " << sample;
    VirtualDisplay display;
    std::string d = "DISPLAY=" + display.name();
    TempDir mag;
    fs::copy(sample, mag.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    TempDir work;
    auto headless = test_support::run_headless(
        mag.path(), "idle\npress n\nidle\npress enter\nidle\npress right\nidle\nlink h.link\nshot h.png\n", {},
        work.path());
    ASSERT_EQ(headless.exit_code, 130) << headless.err;
    std::string link = test_support::read_text(work / "h.link");
    link.pop_back();  // the line feed

    std::system((d + " xdotool mousemove 0 0").c_str());
    test_support::write_bytes(work / "window.script", test_support::bytes_of("shot w.png\nwait 100000000\n"));
    TempDir home;
    Child vorx({test_support::vorx_path(), "--dir", mag.path().string(), "--at", link, "--script", "window.script"},
               window_env(display, home.path()), work.path(), work / "stderr");
    wait_for_file(work / "w.png", vorx);
    EXPECT_TRUE(kit::read_png(work / "w.png").pixels == kit::read_png(work / "h.png").pixels);

    std::string id = command_output(d + " xdotool search --sync --name '^vorx$'");
    id = id.substr(0, id.find('\n'));
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(std::system((d + " xdotool windowfocus --sync " + id + " key ctrl+c key ctrl+l").c_str()), 0);
    // The link now: the way here, and whatever the window's pointer did since.
    const std::string said = "vorx: the link to this screen is on the clipboard: ?at=";
    while (test_support::read_text(work / "stderr").find('\n') == std::string::npos) {
        ASSERT_TRUE(vorx.running());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string line = test_support::read_text(work / "stderr");
    ASSERT_EQ(line.rfind(said, 0), 0u) << line;
    const std::string made = line.substr(said.size() - 4, line.size() - said.size() + 3);  // "?at=..."
    EXPECT_EQ(vorx.stop(SIGTERM), 130);
    EXPECT_EQ(test_support::read_text(work / "stderr"), line);  // the clipboard took the text too
    // Headless, that link arrives: it was made at rest, with nothing held (Ctrl stayed the
    // window's), its picture checked.
    TempDir again;
    fs::copy(sample, again.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    auto reopened = test_support::run_headless(again.path(), "shot r.png\n", {"--at", made}, work.path());
    EXPECT_EQ(reopened.exit_code, 130);
    EXPECT_EQ(reopened.err, "");
    std::string error;
    auto window_link = host::decode_link(made, error);
    ASSERT_TRUE(window_link) << error;
    EXPECT_TRUE(window_link->picture);
    EXPECT_EQ(test_support::read_bytes(mag / "vorx.cfg"), test_support::read_bytes(sample / "vorx.cfg"));
}

// ALSA asked for a card that is not there: the sound library's complaints (ALSA's configuration
// errors, SDL's) stay away, and the reader says it in one line of its own and reads on.
TEST(WindowHost, WithoutASoundDeviceOneLineSaysSo) {
    VirtualDisplay display;
    TempDir mag;
    test_support::write_config(mag.path());
    test_support::write_bytes(mag / "vorx.AVD", {});
    TempDir work, home;
    test_support::write_bytes(work / "quit.script", test_support::bytes_of("idle\nquit\n"));
    test_support::Environment env = window_env(display, home.path());
    env.push_back({"SDL_AUDIODRIVER", "alsa"});
    env.push_back({"AUDIODEV", "hw:99"});
    Child vorx({test_support::vorx_path(), mag.path().string(), "--script", "quit.script"}, env, work.path(),
               work / "stderr");
    EXPECT_EQ(vorx.wait(), 130);
    EXPECT_EQ(test_support::read_text(work / "stderr"), "vorx: no sound device: reading without sound\n");
}

TEST(WindowHost, WithoutADisplayItSaysSoAndExitsWith3) {
    TempDir mag;
    test_support::write_config(mag.path());
    TempDir work;
    Child vorx({test_support::vorx_path(), "--dir", mag.path().string()},
               {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}},
               work.path(), work / "stderr");
    EXPECT_EQ(vorx.wait(), 3);
    kit::Bytes err = test_support::read_bytes(work / "stderr");
    std::string message(err.begin(), err.end());
    EXPECT_EQ(message.rfind("vorx: no display", 0), 0u) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
    EXPECT_TRUE(vorx.output.empty());
}

}  // namespace
