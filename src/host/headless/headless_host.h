// The headless host: no window, no sound device, no sleeping; the script drives everything, at
// every frame boundary after the replay of a link.
#pragma once

#include "host/headless/command_line_host.h"

namespace host {

class HeadlessHost : public CommandLineHost {
public:
    // The script must be there.
    using CommandLineHost::CommandLineHost;
    void frame(machine::Machine& machine) override;
};

}  // namespace host
