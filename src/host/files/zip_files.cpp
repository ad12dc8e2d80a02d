#include "host/files/zip_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <set>

#include "common/ascii_text.h"
#include "common/magazine_format.h"
#include "common/module_limits.h"
#include "common/shown_text.h"
#include "common/zip_layout.h"

namespace host {

namespace {

std::string in_mib(uint64_t bytes) {
    return bytes % (uint64_t(1) << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

}  // namespace

bool is_zip_name(const std::string& path) {
    return path.size() > 4 && vorx::ascii_lower(path.substr(path.size() - 4)) == ".zip";
}

std::shared_ptr<ZipFiles> ZipFiles::open(const std::string& path, std::string& error) {
    // Never waits on what stands under the name (a pipe), and takes only a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot be opened";
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "is not a file";
        return nullptr;
    }
    int zip_error = 0;
    ::zip* z = zip_fdopen(fd, ZIP_RDONLY, &zip_error);
    if (!z) {
        ::close(fd);
        zip_error_t e;
        zip_error_init_with_code(&e, zip_error);
        error = std::string("is not a zip that can be read (") + zip_error_strerror(&e) + ")";
        zip_error_fini(&e);
        return nullptr;
    }
    std::shared_ptr<ZipFiles> files(new ZipFiles);
    files->zip_ = z;

    // The magazine's files as the kit takes them too (common/zip_layout.h).
    std::vector<vorx::ZipName> names;
    const zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* raw = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_RAW)) names.push_back({raw, uint64_t(i)});
    const vorx::ZipMagazine magazine = vorx::magazine_in_zip(names);
    if (!magazine.error.empty()) {
        error = magazine.error;
        return nullptr;
    }
    for (const vorx::ZipName& f : magazine.files) {
        const std::string& name = f.name;
        // What it holds, as the zip declares it: never more than the reader takes of such a file.
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, f.index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            error = "holds " + vorx::quoted_text(name) + ", whose size cannot be read";
            return nullptr;
        }
        if (st.size > largest_entry(name)) {
            error = "holds " + vorx::quoted_text(name) + " of " + std::to_string(st.size) + " bytes, more than the " +
                    in_mib(largest_entry(name)) + " the reader takes of it";
            return nullptr;
        }
        files->names_.push_back(name);
        files->entries_[name] = {f.index, st.size};
    }
    return files;
}

uint64_t ZipFiles::largest_entry(const std::string& name) {
    if (vorx::ascii_lower(name) == vorx::ascii_lower(vorx::format::config_file)) return config_entry_limit;
    if (vorx::ascii_lower(name) == vorx::ascii_lower(vorx::format::module_file)) return machine::module_size_limit;
    return machine::memory_file_limit;
}

ZipFiles::~ZipFiles() {
    if (zip_) zip_discard(zip_);
}

machine::FileBytes ZipFiles::read(const std::string& name, size_t limit) const {
    auto known = bytes_.find(name);
    if (known != bytes_.end()) return known->second && known->second->size() <= limit ? known->second : nullptr;
    auto entry = entries_.find(name);
    if (entry == entries_.end()) return nullptr;
    const uint64_t declared = entry->second.size;
    // Beyond what is asked or what the reader keeps in all: refused before a byte is inflated.
    if (declared > limit || declared > memory_budget - kept_) return nullptr;
    // Each entry is inflated once: its bytes, or its refusal (an entry whose data is broken or
    // holds more or less than it declares), are kept for the run. Read into exactly the room it
    // declares and one byte more, which only an entry that holds more than it says reaches.
    machine::FileBytes result;
    if (zip_file_t* f = zip_fopen_index(zip_, entry->second.index, 0)) {
        auto bytes = std::make_shared<std::vector<uint8_t>>(size_t(declared) + 1);
        size_t done = 0;
        bool good = true;
        while (good && done < bytes->size()) {
            const zip_int64_t n = zip_fread(f, bytes->data() + done, bytes->size() - done);
            good = n >= 0;
            if (n <= 0) break;
            done += size_t(n);
        }
        zip_fclose(f);
        if (good && done == declared) {
            bytes->resize(done);
            kept_ += declared;
            result = bytes;
        }
    }
    bytes_[name] = result;
    return result;
}

}  // namespace host
