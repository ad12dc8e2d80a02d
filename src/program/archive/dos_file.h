// The DOS file services (int 21h) as the archive reader and the shell call them. Names and
// buffers lie in conventional memory (the data segment or the heap).
#pragma once

#include <cstdint>

namespace vorx {

// The outcome of a call: ok when DOS returned with carry clear; value is AX (a handle, a count of
// bytes, or, when not ok, the DOS error code).
struct DosResult {
    bool ok;
    uint16_t value;
};

constexpr uint16_t standard_output = 1;

DosResult dos_open(const uint8_t* asciiz_name, uint8_t access_mode);       // AH = 3Dh
DosResult dos_create(const uint8_t* asciiz_name, uint16_t attributes);     // AH = 3Ch
DosResult dos_close(uint16_t handle);                                      // AH = 3Eh
DosResult dos_read(uint16_t handle, void* destination, uint16_t count);    // AH = 3Fh
DosResult dos_write(uint16_t handle, const void* source, uint16_t count);  // AH = 40h
DosResult dos_seek(uint16_t handle, uint32_t offset);                      // AH = 42h, AL = 0

}  // namespace vorx
