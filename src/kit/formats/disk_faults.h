// Faults made on purpose, for the tests of what the kit writes. In a build with the tests
// (VORXKIT_DISK_FAULTS defined), environment variables make the kit fail where a kill or a full
// disk would; in any other build every function here does nothing.
//
//   VORXKIT_KILL_AT_STEP=N   the process kills itself (SIGKILL) when it comes to its Nth output
//                            step (a rename, an exchange or a removal that changes what stands
//                            under an output's name), before taking it
//   VORXKIT_FULL_AT_WRITE=N  the Nth write of a file's bytes and every later one fail with ENOSPC
//   VORXKIT_NO_EXCHANGE=1    the file system is taken to have no RENAME_EXCHANGE
#pragma once

namespace kit {

// Called before each output step.
void output_step();

// 0, or the errno a write of a file's bytes is to fail with now (counts the writes).
int injected_write_error();

// Whether renameat2's RENAME_EXCHANGE is to be taken as missing.
bool exchange_refused();

}  // namespace kit
