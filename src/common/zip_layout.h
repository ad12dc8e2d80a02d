// Which of a zip's entries make a magazine, one rule for the reader (host/files/zip_files.h) and
// the kit (kit/site/magazine_input.h), so that both take the same files from the same zip or
// refuse it alike. Every name is checked, whatever folder it stands in: none may lead outside
// the zip ("../x", "/x", "C:x"), none may stand twice (in any letter case, a backslash and a
// slash alike: DOS cannot tell them apart, nor can an extraction). The magazine's files are those
// at the root when vorx.AVD stands there, else those of the one folder that holds vorx.AVD
// (a zip with vorx.AVD in two folders and none at the root is refused).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorx {

struct ZipName {
    std::string name;  // as stored (raw bytes)
    uint64_t index = 0;
};

struct ZipMagazine {
    std::string error;           // why the zip is refused ("holds ..."), names escaped
    std::vector<ZipName> files;  // the magazine's files, by their names without a folder
    std::string folder;          // the folder they stand in, "" at the root
};

ZipMagazine magazine_in_zip(const std::vector<ZipName>& names);

}  // namespace vorx
