// What the sources of libhdmi share: the descriptors of "/dev/hdmi" and the
// one way a command is sent on them.
#pragma once

#include "lib/sys.h"

// -1 while closed; otherwise both hold the one open descriptor, hdmi_fd for
// the 'h' family of commands and audio_fd for the 'a' family.
extern int hdmi_fd;
extern int audio_fd;

// A command has failed when its ioctl answers anything but 0.
inline bool hdmi_command(int fd, unsigned long cmd, const volatile void* arg)
{
    return sys::ioctl(fd, cmd, arg) == 0;
}

inline bool hdmi_command(int fd, unsigned long cmd) { return sys::ioctl(fd, cmd) == 0; }
