/*
 * Each wrapper loads a fresh register set with its function number and arguments, then hands it to
 * one shared helper that raises the interrupt and turns carry and AX into the result.
 */
#include "program/archive/dos_file.h"

#include "machine/machine.h"

namespace vorx {

namespace {

void point_ds_dx(machine::Registers& r, const void* p) {
    machine::FarPtr f = machine::far_pointer(p);
    r.ds = f.segment;
    r.dx = f.offset;
}

DosResult call(machine::Registers& r) {
    machine::interrupt(0x21, r);
    // AX is read only after the interrupt, which overwrites the function number placed there.
    return DosResult{!r.carry, r.ax};
}

}  // namespace

DosResult dos_open(const uint8_t* name, uint8_t access_mode) {
    machine::Registers r;
    r.ax = uint16_t(0x3D00 | access_mode);
    point_ds_dx(r, name);
    return call(r);
}

DosResult dos_create(const uint8_t* name, uint16_t attributes) {
    machine::Registers r;
    r.ax = 0x3C00;
    r.cx = attributes;
    point_ds_dx(r, name);
    return call(r);
}

DosResult dos_close(uint16_t handle) {
    machine::Registers r;
    r.ax = 0x3E00;
    r.bx = handle;
    return call(r);
}

DosResult dos_read(uint16_t handle, void* destination, uint16_t count) {
    machine::Registers r;
    r.ax = 0x3F00;
    r.bx = handle;
    r.cx = count;
    point_ds_dx(r, destination);
    // Reaching the end of the file still counts as ok, so callers must compare value with count.
    return call(r);
}

DosResult dos_write(uint16_t handle, const void* source, uint16_t count) {
    machine::Registers r;
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = count;
    point_ds_dx(r, source);
    return call(r);
}

DosResult dos_seek(uint16_t handle, uint32_t offset) {
    machine::Registers r;
    r.ax = 0x4200;
    r.bx = handle;
    // CX:DX carries the offset from the file's start: 0x12345 gives CX = 1, DX = 0x2345.
    r.cx = uint16_t(offset >> 16);
    r.dx = uint16_t(offset);
    return call(r);
}

}  // namespace vorx
