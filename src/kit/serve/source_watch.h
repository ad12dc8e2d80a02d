// The changes of a magazine's source folder, through inotify: every file written and closed,
// moved in or out, or removed, in the folder and in every folder inside it (those made later
// too). Hidden files and folders (a name beginning with '.'), editors' backup and autosave files
// ("NAME~", "#NAME#") and the file vim writes to try a folder ("4913") are no change.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace kit {

class SourceWatch {
public:
    // KitError when the folder cannot be watched.
    explicit SourceWatch(const std::filesystem::path& folder);
    ~SourceWatch();
    SourceWatch(const SourceWatch&) = delete;
    SourceWatch& operator=(const SourceWatch&) = delete;

    // Readable (poll) when events wait.
    int descriptor() const { return fd_; }
    // Reads the events waiting, without blocking; true when one of them is a change.
    bool changed();

    // True when a file of this name is no change of the source.
    static bool ignored_name(const std::string& name);

private:
    void watch(const std::filesystem::path& folder);

    int fd_ = -1;
    std::map<int, std::filesystem::path> folders_;  // by watch descriptor
};

}  // namespace kit
