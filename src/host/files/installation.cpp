#include "host/files/installation.h"

#include <algorithm>
#include <filesystem>

// VORX_DATA_FROM_PROGRAM, set by the build from the install layout (src/host/CMakeLists.txt):
// the path from the programs' folder to the data folder that dist/dist.cmake installs into.
#ifndef VORX_DATA_FROM_PROGRAM
#error "VORX_DATA_FROM_PROGRAM is set by the build"
#endif
// VORX_MODULES_FROM_PROGRAM likewise: from the programs' folder to the modules' folder.
#ifndef VORX_MODULES_FROM_PROGRAM
#error "VORX_MODULES_FROM_PROGRAM is set by the build"
#endif

namespace host {

namespace fs = std::filesystem;

std::string data_folder_beside(const std::string& program) {
    return (fs::path(program).parent_path() / VORX_DATA_FROM_PROGRAM).lexically_normal().string();
}

std::string module_folder_beside(const std::string& program) {
    return (fs::path(program).parent_path() / VORX_MODULES_FROM_PROGRAM).lexically_normal().string();
}

std::string installation_data_folder(const std::string& program) {
    std::error_code ec;
    const fs::path data = fs::canonical(data_folder_beside(program), ec);
    return ec || !fs::is_directory(data, ec) ? std::string() : data.string();
}

std::string running_program() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

bool lies_in(const std::string& path, const std::string& folder) {
    std::error_code ec;
    const fs::path p = fs::canonical(path, ec);
    if (ec) return false;
    const fs::path f = fs::canonical(folder, ec);
    if (ec) return false;
    // Whole names, so that /usr/share/vorx-other is not inside /usr/share/vorx.
    return std::mismatch(f.begin(), f.end(), p.begin(), p.end()).first == f.end();
}

}  // namespace host
