// Where the build put what the tests run and read: $VORX_BUILD_DIR (CTest sets it), else the
// build folder the test was compiled for. The build makes the sample magazine in sample/ and
// copies its sources to sample-src/.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace test_support {

inline std::filesystem::path build_dir() {
    const char* dir = std::getenv("VORX_BUILD_DIR");
#ifdef VORX_BUILD_DIR
    if (!dir || !*dir) dir = VORX_BUILD_DIR;
#endif
    if (!dir || !*dir) throw std::runtime_error("VORX_BUILD_DIR is not set");
    return dir;
}

inline std::filesystem::path sample_dir() { return build_dir() / "sample"; }

}  // namespace test_support
