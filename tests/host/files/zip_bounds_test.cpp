// Zips read in place against hostile entries: sizes beyond what the reader takes of a file,
// entries that hold more than they declare, twin names, names that carry control characters,
// and the memory and work a zip can make the reader spend.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zip.h>

#include <fstream>
#include <map>

#include "common/magazine_format.h"
#include "common/module_limits.h"
#include "host/files/zip_files.h"
#include "kit/formats/kit_files.h"
#include "support/build_folder.h"
#include "support/magazine.h"
#include "support/run_vorx.h"
#include "support/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using kit::Bytes;

// The entries each opened for inflating, by their index in the zip, in this process.
std::map<zip_uint64_t, int> g_inflations;

}  // namespace

// Every inflation the zip path starts goes through here, then on to libzip's own.
extern "C" zip_file_t* zip_fopen_index(zip_t* z, zip_uint64_t index, zip_flags_t flags) {
    using Open = zip_file_t* (*)(zip_t*, zip_uint64_t, zip_flags_t);
    static const Open real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "zip_fopen_index"));
    ++g_inflations[index];
    return real(z, index, flags);
}

namespace {

using test_support::sample_dir;

// A zip of deflated entries, made with libzip.
Bytes deflated_zip(const std::vector<std::pair<std::string, Bytes>>& entries) {
    harness::TempDir dir("vorx-zip-make");
    const std::string path = (dir / "made.zip").string();
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) throw std::runtime_error("zip_open failed");
    for (const auto& [name, data] : entries) {
        zip_source_t* source = zip_source_buffer(z, data.data(), data.size(), 0);
        const zip_int64_t i = zip_file_add(z, name.c_str(), source, ZIP_FL_ENC_RAW);
        if (i < 0) throw std::runtime_error("zip_file_add failed");
        zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFLATE, 1);
    }
    if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
    return kit::read_file(path, uint64_t(1) << 30);
}

// The uncompressed size the zip declares for every entry, in both headers, set to `size`.
void declare_size(Bytes& zip, uint32_t size) {
    for (size_t i = 0; i + 30 <= zip.size(); ++i) {
        const uint32_t sig = kit::get32(&zip[i]);
        const size_t at = sig == 0x04034B50 ? 22 : sig == 0x02014B50 ? 24 : 0;
        if (!at) continue;
        for (int k = 0; k < 4; ++k) zip[i + at + size_t(k)] = uint8_t(size >> (8 * k));
    }
}

std::vector<std::pair<std::string, Bytes>> sample_entries() {
    std::vector<std::pair<std::string, Bytes>> e;
    for (const char* name : {"vorx.AVD", "vorx.cfg", "simply.mod"})
        e.push_back({name, kit::read_file(sample_dir() / name)});
    return e;
}

// Zips the reader refuses before the program runs, saying which entry and why.
TEST(ZipBounds, ZipsBeyondTheReadersBoundsAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Bytes>> entries;
        std::string message;
    };
    const Bytes x = test_support::bytes_of("x");
    const Case cases[] = {
        {"twin names, a slash and a backslash",
         {{"a/vorx.AVD", x}, {"a/vorx.cfg", x}, {"a\\vorx.cfg", x}},
         "holds the name 'a\\vorx.cfg' twice"},
        {"twin folders, a slash and a backslash",
         {{"a/vorx.AVD", x}, {"a\\VORX.avd", x}},
         "holds the name 'a\\VORX.avd' twice"},
        {"vorx.AVD over the 64 MiB a file is kept in",
         {{"vorx.AVD", Bytes((64u << 20) + 1)}},
         "holds 'vorx.AVD' of 67108865 bytes, more than the 64 MiB the reader takes of it"},
        {"simply.mod over the 16 MiB the player loads",
         {{"vorx.AVD", x}, {"SIMPLY.MOD", Bytes((16u << 20) + 1)}},
         "holds 'SIMPLY.MOD' of 16777217 bytes, more than the 16 MiB the reader takes of it"},
        {"vorx.cfg over 64 KiB",
         {{"vorx.AVD", x}, {"vorx.cfg", Bytes((64u << 10) + 1)}},
         "holds 'vorx.cfg' of 65537 bytes, more than the 65536 bytes the reader takes of it"},
        {"a name that retitles the terminal",
         {{"vorx.AVD", x}, {"\x1b]0;owned\x07/../x", x}},
         "holds '\\x1B]0;owned\\x07/../x', a name outside the zip"},
        {"a name that clears the screen, twice",
         {{"vorx.AVD", x}, {"\x1b[2J", x}, {"\x1b[2j", x}},
         "holds the name '\\x1B[2j' twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::TempDir work("vorx-zip-bounds");
        kit::write_file_atomic(work / "bad.zip", deflated_zip(c.entries));
        const test_support::VorxRun r = test_support::run_headless(work / "bad.zip", "press esc\n");
        EXPECT_EQ(r.exit_code, 65) << r.err;
        EXPECT_EQ(r.out, "") << "the program ran";
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "a control character reached the terminal";
    }
}

// An entry that holds more (or less) than it declares is refused, once: it is inflated at its
// first read only, and a good entry's bytes are kept from their first read on.
TEST(ZipBounds, EachEntryIsInflatedOnceAndOneThatLiesIsRefused) {
    struct Case {
        const char* what;
        int64_t change;  // what the declared size differs from the bytes held by
    };
    for (const Case& c : {Case{"declares fewer bytes", -1000}, Case{"declares more bytes", 1000}, Case{"true", 0}}) {
        SCOPED_TRACE(c.what);
        harness::TempDir work("vorx-zip-lies");
        std::vector<std::pair<std::string, Bytes>> entries = sample_entries();
        Bytes zip = deflated_zip({entries[0]});
        declare_size(zip, uint32_t(int64_t(entries[0].second.size()) + c.change));
        kit::write_file_atomic(work / "lies.zip", zip);
        std::string error;
        std::shared_ptr<host::ZipFiles> files = host::ZipFiles::open((work / "lies.zip").string(), error);
        ASSERT_TRUE(files) << error;
        g_inflations.clear();
        machine::FileBytes first = files->read("vorx.AVD", machine::memory_file_limit);
        for (int i = 0; i < 20; ++i) {
            machine::FileBytes again = files->read("vorx.AVD", machine::memory_file_limit);
            EXPECT_EQ(again, first);
        }
        EXPECT_EQ(g_inflations, (std::map<zip_uint64_t, int>{{0, 1}}));
        if (c.change) {
            EXPECT_FALSE(first);
        } else {
            ASSERT_TRUE(first);
            EXPECT_EQ(*first, entries[0].second);
        }
    }
}

// The reader's peak memory (MiB) on a zip of these entries, each of `size` zero bytes but
// vorx.cfg, which starts with the sample's (music on: simply.mod is read too).
long peak_on(const std::vector<std::pair<std::string, size_t>>& entries) {
    harness::TempDir work("vorx-zip-bomb");
    {
        std::vector<std::pair<std::string, Bytes>> made;
        for (const auto& [name, size] : entries) {
            Bytes b(size);
            if (name == "vorx.cfg") {
                const Bytes config = kit::read_file(sample_dir() / "vorx.cfg");
                std::copy(config.begin(), config.end(), b.begin());
            }
            made.push_back({name, std::move(b)});
        }
        const Bytes zip = deflated_zip(made);
        EXPECT_LT(zip.size(), 2u << 20);
        kit::write_file_atomic(work / "bomb.zip", zip);
    }  // freed before the reader starts: its peak counts what it shares with this process
    std::ofstream(work / "read.script") << "press n\nwait 200\n";
    harness::TempDir state("vorx-zip-state");
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = test_support::start_process({test_support::vorx_path(), "--headless", "--script",
                                                   (work / "read.script").string(), (work / "bomb.zip").string()},
                                                  {null, null, null}, {}, {{"XDG_STATE_HOME", state.path().string()}});
    ::close(null);
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) return -1;
    return usage.ru_maxrss / 1024;
}

// Zips of 64 MiB entries that pack into a few hundred kilobytes: the reader holds the
// magazine's files at their bounds at most, once each, whatever else the zip holds: its peak
// stays under twice the largest file's bound and what the reader takes itself.
TEST(ZipBounds, AZipOfHugeEntriesTakesBoundedMemory) {
    const size_t mib64 = machine::memory_file_limit;
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, size_t>> entries;
    };
    const Case cases[] = {
        {"each of the three files 64 MiB",
         {{"vorx.AVD", mib64}, {"vorx.cfg", mib64}, {"simply.mod", mib64}, {"extra", mib64}}},
        {"each file at its bound, and more entries of 64 MiB",
         {{"vorx.AVD", mib64},
          {"vorx.cfg", host::ZipFiles::config_entry_limit},
          {"simply.mod", machine::module_size_limit},
          {"extra0", mib64},
          {"extra1", mib64},
          {"extra2", mib64}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long peak = peak_on(c.entries);
        RecordProperty(std::string("peak MiB, ") + c.what, int(peak));
        EXPECT_GT(peak, 0);
#ifndef __SANITIZE_ADDRESS__
        // (A sanitizer's build keeps freed memory in quarantine and shadows it: its figures
        // are no measure of the reader's.)
        EXPECT_LT(peak, 2 * 64 + 16) << "the reader's peak memory, MiB";
#endif
    }
}

}  // namespace
