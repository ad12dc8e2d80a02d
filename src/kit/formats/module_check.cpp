/*
 * Decides whether libxmp can play a module by having it load one, then describes the module or
 * says why not. The checks run from cheap to costly: size, emptiness, packer signature, and last a
 * trial load in a libxmp context of its own. A refusal fills reason and leaves playable false,
 * while next_step is set only for packed files and for those libxmp does not know or cannot load.
 */
#include "kit/formats/module_check.h"

#include <xmp.h>

#include <cstdio>
#include <cstring>

#include "common/magazine_format.h"
#include "common/module_limits.h"

namespace kit {

namespace {

// Packers libxmp would otherwise have to unpack, by their signatures.
const char* compression(const Bytes& b) {
    // The size is tested first so that memcmp does not read past the end of a short file.
    auto starts = [&](const char* magic, size_t n) { return b.size() >= n && std::memcmp(b.data(), magic, n) == 0; };
    if (starts("\x1F\x8B", 2)) return "gzip";
    if (starts("BZh", 3)) return "bzip2";
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the 7
    // would become part of the escape.
    if (starts("\xFD"
               "7zXZ",
               6))
        return "xz";
    if (starts("PK\x03\x04", 4)) return "zip";
    if (starts("\x1F\x9D", 2)) return "compress";
    if (starts("PP20", 4)) return "PowerPacker";
    if (starts("XPKF", 4)) return "XPK";
    if (starts("MMCMP", 5)) return "MMCMP";
    // An LHA header has its method at offset 2, as in "-lh5-". The digit at b[5] varies, so it is
    // not compared.
    if (b.size() >= 7 && b[2] == '-' && b[3] == 'l' && b[4] == 'h' && b[6] == '-') return "LHA";
    return nullptr;
}

// What to do with a file libxmp cannot read.
std::string convert_hint() {
    int formats = 0;
    // The list of names ends with a null pointer.
    for (const char* const* f = xmp_get_format_list(); f && *f; ++f) ++formats;
    return "convert it with a tracker (such as MilkyTracker, OpenMPT or Schism Tracker) to a format libxmp reads: "
           "ProTracker MOD, FastTracker XM, Scream Tracker S3M or Impulse Tracker IT, among the " +
           std::to_string(formats) + " it knows";
}

std::string xmp_reason(int code) {
    // libxmp returns its error constants negated, so the sign is turned back here. The default
    // text shows the code as it was received.
    switch (-code) {
    case XMP_ERROR_FORMAT:
        return "not a module format libxmp knows";
    case XMP_ERROR_LOAD:
        return "libxmp cannot load it (damaged or cut short)";
    case XMP_ERROR_DEPACK:
        return "libxmp cannot unpack it";
    case XMP_ERROR_SYSTEM:
        return "libxmp reports a system error loading it";
    default:
        return "libxmp refuses it (error " + std::to_string(code) + ")";
    }
}

}  // namespace

std::string ModuleInfo::summary() const {
    char length[32];
    // 53,400 ms gives 0 minutes and 53 seconds, "0:53". Fractions of a second are dropped.
    std::snprintf(length, sizeof length, "%d:%02d", duration_ms / 60000, (duration_ms / 1000) % 60);
    return format + ", " + std::to_string(channels) + " channel" + (channels == 1 ? "" : "s") + ", " + length;
}

ModuleInfo examine_module(const Bytes& bytes, uint64_t file_size) {
    ModuleInfo info;
    // From here on file_size is the real size even if only part of the file was read, so a file
    // over the limit is refused before its missing bytes could matter.
    if (file_size == 0) file_size = bytes.size();
    if (file_size > machine::module_size_limit) {
        info.reason = std::to_string(file_size) + " bytes, more than the " +
                      std::to_string(machine::module_size_limit >> 20) + " MiB the player loads";
        return info;
    }
    if (bytes.empty()) {
        info.reason = "empty";
        return info;
    }
    // This has to come before the load, because libxmp unpacks several of these formats itself and
    // would then accept the file.
    if (const char* packer = compression(bytes)) {
        info.reason =
            std::string("compressed (") + packer + "): the player plays modules as they stand, never unpacked";
        info.next_step = "unpack it and give the module itself";
        return info;
    }
    xmp_context context = xmp_create_context();
    if (!context) {
        info.reason = "libxmp cannot start";
        return info;
    }
    int code = xmp_load_module_from_memory(context, const_cast<uint8_t*>(bytes.data()), long(bytes.size()));
    if (code != 0) {
        info.reason = xmp_reason(code);
        if (-code == XMP_ERROR_FORMAT || -code == XMP_ERROR_LOAD) info.next_step = convert_hint();
    } else {
        xmp_module_info mi{};
        xmp_get_module_info(context, &mi);
        // A load can succeed and still leave no order positions or channels.
        if (!mi.mod || mi.mod->len <= 0 || mi.mod->chn <= 0) {
            info.reason = "libxmp finds nothing to play in it (no patterns in its order)";
        } else {
            info.playable = true;
            // The name is copied into a std::string, so it outlives the release of the module
            // below.
            info.format = mi.mod->type;
            info.channels = mi.mod->chn;
            info.duration_ms = mi.num_sequences > 0 && mi.seq_data ? mi.seq_data[0].duration : 0;
        }
        // Only a successful load leaves a module to release, while the context is freed on both
        // paths.
        xmp_release_module(context);
    }
    xmp_free_context(context);
    return info;
}

}  // namespace kit
