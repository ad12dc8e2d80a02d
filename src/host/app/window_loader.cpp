#include "host/app/window_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "common/shown_text.h"
#include "host/files/installation.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// Beside the program first: a program in its build folder has its module there.
std::string module_path(const std::string& program) {
    std::error_code ec;
    const fs::path beside = fs::path(program).parent_path() / window_module_file;
    if (fs::exists(beside, ec)) return beside.string();
    return (fs::path(module_folder_beside(program)) / window_module_file).string();
}

}  // namespace

OpenedWindow open_window(ConsoleOutput console, WavWriter* wav, std::optional<ScriptRunner>& script,
                         const WindowSettings& settings) {
    OpenedWindow none;
    const std::string program = running_program();
    const std::string path = module_path(program);
    // Kept loaded to the process's end: the window host's code is the module's.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = ::dlerror();
        none.error = "no window: its module cannot be loaded (" + vorx::shown_text(why ? why : path) +
                     "); to run without a window: --headless --script FILE";
        return none;
    }
    auto* entry = static_cast<const OpenWindow*>(::dlsym(module, window_entry_name));
    if (!entry || !*entry) {
        none.error = "no window: " + vorx::shown_text(path) + " is no window module of this reader";
        return none;
    }
    return (*entry)(console, wav, script, settings);
}

}  // namespace host
