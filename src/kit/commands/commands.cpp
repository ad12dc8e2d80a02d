#include "kit/commands/commands.h"

namespace kit {

bool wants_help(const Args& args) {
    for (const std::string& a : args)
        if (a == "-h" || a == "--help") return true;
    return false;
}

}  // namespace kit
