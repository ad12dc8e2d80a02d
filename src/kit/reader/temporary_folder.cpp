#include "kit/reader/temporary_folder.h"

#include "kit/formats/kit_files.h"

namespace kit {

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder(const std::string& tag) {
    const fs::path dir = fs::temp_directory_path();
    const std::string prefix = "vorxkit-" + tag + "-";
    // What runs stopped by a kill left of this kind, first: none a running one holds.
    remove_left_folders(dir, prefix);
    folder_ = std::make_unique<OwnFolder>(dir, prefix);
}

TemporaryFolder::~TemporaryFolder() = default;

}  // namespace kit
