// A folder made by vorxkit new, for the tests that change one thing in it and build.
#pragma once

#include <stdexcept>
#include <string>

#include "support/run_vorxkit.h"

namespace sample_test {

inline void write_text(const fs::path& file, const std::string& text) {
    test_support::write_bytes(file, test_support::bytes_of(text));
}

// The source folder src/ (as vorxkit new wrote it) and the folder issue/ it builds into.
struct NewMagazine : test_support::TempDir {
    NewMagazine() : TempDir("vorx-new") {
        KitRun r = vorxkit({"new", (*this / "src").string()});
        if (r.exit_code != 0) throw std::runtime_error("vorxkit new: " + r.err);
    }
    fs::path src() const { return *this / "src"; }
    fs::path issue() const { return *this / "issue"; }
    KitRun build() const { return vorxkit({"build", src().string(), "-o", issue().string()}); }
    // A manifest line appended (a key given twice is refused, so the line is replaced when its
    // key stands in the manifest already).
    void set(const std::string& key, const std::string& value) const {
        std::string manifest = slurp(src() / "magazine.txt"), out;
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
        write_text(src() / "magazine.txt", out);
    }
};

}  // namespace sample_test
