// The "/dev/hdmi" commands by name, for tools that take them from people.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "modules/hdmi/commands.h"

namespace tools {

constexpr std::optional<uint32_t> command_number(std::string_view name)
{
    for (const HdmiCommand& command : kHdmiCommands)
        if (command.name == name)
            return command.number;
    return std::nullopt;
}

}  // namespace tools
