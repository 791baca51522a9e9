// An open descriptor of a misc device node ("/dev/hdmi"): the calls reach the
// module's file operations with user pointers, ioctl under the kernel-wide lock.
#pragma once

#include <memory>
#include <string>

#include "device_file.h"

namespace sim {

class Board;

// Null with errno set when the node cannot be opened.
std::unique_ptr<DeviceFile> open_misc_file(Board& board, const std::string& name);

}  // namespace sim
