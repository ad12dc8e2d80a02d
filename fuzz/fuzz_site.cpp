// The export of a stored magazine on any bytes: the contents table, the articles it names, the
// section pictures with their palette and the first title picture, as vorxkit export reads them
// into its pages (no file is written). The input is cut into the entries: the contents table
// first (zero-filled to its size), then, for each article the table names, a piece whose
// length the next two bytes give; what remains is split between the palette, the section
// pictures (zero-filled to their size) and the title picture.
// None may crash, read outside its input, or write a page that is not UTF-8.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "kit/formats/archive_writer.h"
#include "kit/formats/contents_table.h"
#include "kit/site/export_site.h"
#include "kit/site/magazine_input.h"

namespace {

// Keeps nothing; checks that every page is UTF-8.
struct CheckedOutput : kit::SiteOutput {
    void commit() override {}

protected:
    void write(const std::string& path, const kit::Bytes& bytes) override {
        if (path.size() < 5 || path.compare(path.size() - 5, 5, ".html") != 0) return;
        for (size_t i = 0; i < bytes.size();) {
            const uint8_t b = bytes[i];
            size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
            if (n == 0 || i + n > bytes.size()) std::abort();
            for (size_t k = 1; k < n; ++k)
                if ((bytes[i + k] & 0xC0) != 0x80) std::abort();
            i += n;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = 0;
    auto take = [&](size_t n) {
        n = std::min(n, size - at);
        kit::Bytes b(data + at, data + at + n);
        at += n;
        return b;
    };
    kit::Bytes table = take(kit::contents_table_size);
    table.resize(kit::contents_table_size, 0);
    std::vector<kit::DirectoryRecord> records;
    kit::Bytes payload;
    auto add = [&](const std::string& name, const kit::Bytes& bytes) {
        kit::DirectoryRecord r;
        r.name = name.substr(0, 12);
        r.name_length = uint8_t(r.name.size());
        r.offset = int32_t(payload.size());  // made absolute below
        r.size = int32_t(bytes.size());
        records.push_back(r);
        payload.insert(payload.end(), bytes.begin(), bytes.end());
    };
    add("ARTSPIS.DAT", table);
    std::set<std::string> named;
    for (const kit::StoredRecord& r : kit::read_contents_table(table)) {
        if (!r.is_article() || at + 2 > size) continue;
        std::string name = r.name();
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (name.empty() || name.size() > 12 || !named.insert(name).second) continue;
        const size_t n = size_t(data[at]) | size_t(data[at + 1]) << 8;
        at += 2;
        add(name, take(n));
    }
    const size_t rest = size - at;
    add("EGA.PAL", take(48));
    kit::Bytes sections = take(rest / 2);
    sections.resize(std::max<size_t>(sections.size(), 96000), 0);  // six pictures, zero-filled
    add("DZIAL.RAW", sections);
    add("MAG.ADP", take(size - at));
    // The directory before the payload: offsets counted from the archive's start.
    const int32_t start = int32_t(2 + records.size() * kit::directory_record_size);
    for (kit::DirectoryRecord& r : records) r.offset += start;
    kit::MagazineInput magazine;
    magazine.name = "fuzz";
    magazine.archive_bytes = kit::build_raw_archive(records, payload);
    try {
        magazine.archive = kit::ArchiveReader::in_memory(magazine.archive_bytes);
        CheckedOutput out;
        kit::ExportOptions options;
        options.place_links = false;
        (void)kit::export_magazine(magazine, out, "", options);
    } catch (const kit::KitError&) {
        // refused with a message: fine
    }
    return 0;
}
