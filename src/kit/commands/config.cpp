// vorxkit config: writes a magazine's vorx.cfg, or shows one.
#include <cstdio>
#include <map>

#include "kit/commands/commands.h"
#include "kit/formats/config_writer.h"

namespace kit {

namespace {

// Builds a configuration from command-line fields and writes it, or prints the fields of an
// existing one. One loop reads the arguments straight into a Config through a table of pointers,
// and the choice between showing and writing waits until the loop is done. A bad argument
// therefore stops the command before a file is read or written.
const char* const config_help =
    "usage: vorxkit config [FIELD VALUE]... -o FILE\n"
    "       vorxkit config --show FILE\n"
    "\n"
    "Writes FILE (a magazine's vorx.cfg): 12 bytes, six 16-bit little-endian words. Fields left\n"
    "out take the values the reader's setup dialog stores for \"no music\", colour scheme 0.\n"
    "Values are decimal or 0x-prefixed hexadecimal, 0 to 65535; the reader accepts any value.\n"
    "\n"
    "  --sound-device N   0 no music (default); 1, 2 KurVax 1/2; 3 Sound Blaster; 4 PC speaker;\n"
    "                     6 Sound Blaster stereo; 7 wavetable card (the dialog never writes 5)\n"
    "  --rate-value N     timer divisor: 298 (4000 Hz), 149 (8000), 99 (12000), 74 (16000),\n"
    "                     54 (22000); 44000 for device 7. Default: what the setup stores for\n"
    "                     the device (44000 for 7, 298 for the others)\n"
    "  --dma N            DMA channel (default 1)\n"
    "  --irq N            interrupt line (default 7)\n"
    "  --port N           base I/O port (default 0x220)\n"
    "  --colour-scheme N  screen colours 0 to 9 (default 0)\n"
    "  -o FILE            the file to write (replaced whole, never left half-written)\n"
    "  --show FILE        print the six fields of FILE's first 12 bytes, by the names\n"
    "                     magazine.txt gives them (sound_device rate_value dma irq port\n"
    "                     colour_scheme)\n";

}  // namespace

int config_command(const Args& args) {
    if (wants_help(args, config_help)) return vorxkit_exit::done;
    Config c;
    // The pointers lead into c, so c has to stay in place for as long as the table is used.
    const std::map<std::string, uint16_t*> fields = {
        {"--sound-device", &c.sound_device},
        {"--rate-value", &c.rate_value},
        {"--dma", &c.dma_channel},
        {"--irq", &c.irq_number},
        {"--port", &c.io_port},
        {"--colour-scheme", &c.colour_scheme},
    };
    std::string output, show;
    bool rate_given = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i], value;
        size_t eq = flag.find('=');
        // Only long options split at "=": "-o=x" stays whole and is refused as unknown. The first
        // "=" counts, so "--output=a=b" gives the value "a=b".
        bool inline_value = flag.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inline_value) {
            // The value is taken before flag is cut; the other way round, eq + 1 would lie past
            // the end of flag and substr would throw.
            value = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
        }
        bool known = fields.count(flag) || flag == "-o" || flag == "--output" || flag == "--show";
        // Tested before a value is fetched, while i still points at the argument to be named.
        if (!known) throw UsageError("unknown argument " + args[i]);
        if (!inline_value) {
            // Steps i onto the value, which is taken whatever it looks like: "-o --dma 3" makes
            // "--dma" the output and then refuses "3".
            if (++i == args.size()) throw UsageError(flag + " needs a value");
            value = args[i];
        }
        // A repeated option overwrites the earlier value. The last branch can use at() because the
        // name was checked above.
        if (flag == "-o" || flag == "--output")
            output = value;
        else if (flag == "--show")
            show = value;
        else
            *fields.at(flag) = uint16_t(parse_number(value, 0xFFFF, flag));
        if (flag == "--rate-value") rate_given = true;
    }
    // Waits for the whole loop because --sound-device may come after other fields. A rate given
    // explicitly is kept, whatever the device.
    if (!rate_given) c.rate_value = setup_rate_for(c.sound_device);
    if (!show.empty()) {
        // "--show cfg --dma 3" has four arguments and is refused by the count. The output needs
        // its own test, as "--show=cfg --output=x" has only two.
        if (!output.empty() || args.size() > 2) throw UsageError("--show takes only a file");
        Config s = parse_config(read_file(show));
        // The manifest's key names, so that the lines can be copied into magazine.txt.
        std::printf("sound_device %u\nrate_value %u\ndma %u\nirq %u\nport 0x%X\ncolour_scheme %u\n", s.sound_device,
                    s.rate_value, s.dma_channel, s.irq_number, s.io_port, s.colour_scheme);
        return vorxkit_exit::done;
    }
    if (output.empty()) throw UsageError("needs -o FILE");
    auto b = config_bytes(c);
    write_file_atomic(output, Bytes(b.begin(), b.end()));
    return vorxkit_exit::done;
}

}  // namespace kit
