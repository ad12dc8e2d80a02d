// The sample magazine the build made (support/build_folder.h), copied where a test may change
// or break it: its archive, its setup and its module.
//
//   test_support::SampleCopy mag;                 // a temporary folder holding the copy
//   test_support::copy_sample(magazine.path());   // into a folder of the test's
#pragma once

#include <filesystem>
#include <string>

#include "support/build_folder.h"
#include "support/temp_dir.h"

namespace test_support {

inline void copy_sample(const std::filesystem::path& folder) {
    for (const char* name : {"vorx.AVD", "vorx.cfg", "simply.mod"})
        std::filesystem::copy_file(sample_dir() / name, folder / name);
}

struct SampleCopy : harness::TempDir {
    explicit SampleCopy(const std::string& tag = "vorx-sample") : TempDir(tag) { copy_sample(path()); }
};

}  // namespace test_support
