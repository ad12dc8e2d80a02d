// A folder made by vorxkit new, for the tests that change one thing in it and build.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/files.h"
#include "support/run_vorxkit.h"
#include "support/temp_dir.h"

namespace sample_test {

namespace fs = std::filesystem;

// The source folder src/ (as vorxkit new wrote it) and the folder issue/ it builds into.
struct NewMagazine : test_support::TempDir {
    NewMagazine() : TempDir("vorx-new") {
        test_support::KitRun r = test_support::vorxkit({"new", (*this / "src").string()});
        if (r.exit_code != 0) throw std::runtime_error("vorxkit new: " + r.err);
    }
    fs::path src() const { return *this / "src"; }
    fs::path issue() const { return *this / "issue"; }
    test_support::KitRun build() const {
        return test_support::vorxkit({"build", src().string(), "-o", issue().string()});
    }
    // A manifest line appended (a key given twice is refused, so the line is replaced when its
    // key stands in the manifest already).
    void set(const std::string& key, const std::string& value) const {
        std::string manifest = test_support::read_text(src() / "magazine.txt"), out;
        size_t pos = 0;
        bool found = false;
        while (pos < manifest.size()) {
            size_t end = manifest.find('\n', pos);
            if (end == std::string::npos) end = manifest.size();
            std::string line = manifest.substr(pos, end - pos);
            const size_t first = line.find_first_not_of(' ');
            if (first != std::string::npos && line.compare(first, key.size(), key) == 0 &&
                line.find_first_not_of(' ', first + key.size()) != std::string::npos &&
                line[line.find_first_not_of(' ', first + key.size())] == '=') {
                line = key + " = " + value;
                found = true;
            }
            out += line + "\n";
            pos = end + 1;
        }
        if (!found) out += key + " = " + value + "\n";
        test_support::write_text(src() / "magazine.txt", out);
    }
};

}  // namespace sample_test
