// Which folders the code under test made durable: a stand-in for the C library's fsync
// (support/folder_syncs.cpp) sees every call of the test program, notes the folders among the
// descriptors, and passes the call on. A test program has the stand-in only when it calls these
// functions (tests/support is a static library).
//
//   test_support::forget_folder_syncs();
//   kit::write_file_atomic(dir / "vorx.cfg", bytes);
//   EXPECT_TRUE(test_support::folder_synced(dir.path()));
#pragma once

#include <filesystem>

namespace test_support {

// Forgets the folders synced so far.
void forget_folder_syncs();

// Whether fsync was called on folder (the same device and inode) since forget_folder_syncs().
bool folder_synced(const std::filesystem::path& folder);

}  // namespace test_support
