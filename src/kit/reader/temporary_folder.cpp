#include "kit/reader/temporary_folder.h"

#include <stdlib.h>

#include "kit/formats/kit_files.h"

namespace kit {

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder(const std::string& tag) {
    std::string pattern = (fs::temp_directory_path() / ("vorxkit-" + tag + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw KitError("cannot make a temporary folder in " + pattern);
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

}  // namespace kit
