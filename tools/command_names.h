// The commands of the board's device nodes by name, for tools that take them
// from people: the "/dev/hdmi" commands of the driver's table, and those of
// the other nodes (i2c-dev's and the platform's DDC bus driver's on the I2C
// buses, the framebuffer's).
#pragma once

#include <linux/fb.h>
#include <linux/i2c-dev.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "lib/edid/i2c_ddc.h"
#include "modules/hdmi/commands.h"

namespace tools {

// These numbers do not encode the size of what they point to, as the
// driver's do: the table gives it (0 for a command that takes a value).
struct DeviceCommand {
    uint32_t number;
    const char* name;
    size_t argument_size;
};

#define DEVICE_COMMAND(cmd, size) DeviceCommand{cmd, #cmd, size}

inline constexpr DeviceCommand kDeviceCommands[] = {
    DEVICE_COMMAND(I2C_SLAVE, 0),
    DEVICE_COMMAND(I2C_SLAVE_FORCE, 0),
    DEVICE_COMMAND(I2C_RDWR, sizeof(i2c_rdwr_ioctl_data)),
    DEVICE_COMMAND(I2C_DDC_SELECT, 0),
    DEVICE_COMMAND(I2C_DDC_SELECT_DATA, 0),
    DEVICE_COMMAND(FBIOGET_VSCREENINFO, sizeof(fb_var_screeninfo)),
    DEVICE_COMMAND(FBIOPUT_VSCREENINFO, sizeof(fb_var_screeninfo)),
    DEVICE_COMMAND(FBIOGET_FSCREENINFO, sizeof(fb_fix_screeninfo)),
};

#undef DEVICE_COMMAND

// How many bytes a command's argument points to: what the number encodes,
// or what the table gives for a command of another node.
constexpr size_t argument_size(uint32_t number)
{
    for (const DeviceCommand& command : kDeviceCommands)
        if (command.number == number)
            return command.argument_size;
    return hdmi_ioc::size_of(number);
}

constexpr std::optional<uint32_t> command_number(std::string_view name)
{
    for (const HdmiCommand& command : kHdmiCommands)
        if (command.name == name)
            return command.number;
    for (const DeviceCommand& command : kDeviceCommands)
        if (command.name == name)
            return command.number;
    return std::nullopt;
}

}  // namespace tools
