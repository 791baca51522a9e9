// kestrix and the emulated board as the guest's programs drive them: the
// device, the module file, and the debugfs controls of the emulated board
// (kestrix/) and of the board module (hdmi_board/).
#pragma once

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace guest {

inline constexpr const char* kDevice = "/dev/hdmi";
inline constexpr const char* kModule = "/lib/modules/kestrix.ko";
inline constexpr const char* kRegisters = "/sys/kernel/debug/kestrix/registers";
inline constexpr const char* kPowerControl = "/sys/kernel/debug/kestrix/power";
inline constexpr const char* kSpdifInterrupt = "/sys/kernel/debug/kestrix/spdif_interrupt";
inline constexpr const char* kCable = "/sys/kernel/debug/hdmi_board/cable";
inline constexpr const char* kEdid = "/sys/kernel/debug/hdmi_board/edid";

// Writes text to a debugfs control; false when it is not there (kestrix is
// being reloaded) or refused it (a request the power manager's callback
// refused, for one).
inline bool control(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// A register of the emulated board's window (0 for one it does not list).
inline uint32_t register_value(uint32_t addr)
{
    std::ifstream file(kRegisters);
    uint32_t at, value;
    while (file >> std::hex >> at >> value)
        if (at == addr)
            return value;
    return 0;
}

inline void set_register(uint32_t addr, uint32_t value)
{
    std::ofstream(kRegisters) << std::hex << addr << ' ' << value << '\n';
}

// Each 0 or the errno of its failure; an unload fails while a file of the
// module is open.
inline int unload_kestrix() { return ::syscall(SYS_delete_module, "kestrix", O_NONBLOCK) == 0 ? 0 : errno; }

// The bytes of a file by read(2): 0 or the errno of the failure (the C++
// library's file streams throw on a read error, a folder's for one).
inline int read_file(const char* path, std::vector<uint8_t>& bytes)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    bytes.clear();
    uint8_t chunk[1 << 14];
    ssize_t got;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    const int error = got < 0 ? errno : 0;
    ::close(fd);
    return error;
}

// init_module(2) with the module's image, which every kernel has
// (finit_module came with 3.8).
inline int load_kestrix()
{
    std::vector<uint8_t> image;
    if (const int error = read_file(kModule, image); error != 0)
        return error;
    return ::syscall(SYS_init_module, image.data(), image.size(), "") == 0 ? 0 : errno;
}

// The errors the driver answers a command with.
inline bool driver_error(int error)
{
    return error == EFAULT || error == EINVAL || error == EIO || error == EBUSY;
}

}  // namespace guest
