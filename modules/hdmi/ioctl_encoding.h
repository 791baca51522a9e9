// Linux ioctl command encoding, shared by the driver and user space.
//
// bits 31..30 direction, 29..16 argument size, 15..8 type letter, 7..0 index.
// The driver cannot include the user-space <sys/ioctl.h>, and the user side
// must not depend on kernel headers, so both build their numbers from here.
#pragma once

#include <cstdint>

namespace hdmi_ioc {

inline constexpr uint32_t kDirNone = 0;
inline constexpr uint32_t kDirWrite = 1;  // caller passes data to the driver
inline constexpr uint32_t kDirRead = 2;   // driver returns data to the caller

inline constexpr uint32_t kSizeBits = 14;

constexpr uint32_t encode(uint32_t dir, char type, uint32_t index, uint32_t size)
{
    return (dir << 30) | ((size & ((1u << kSizeBits) - 1)) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(type)) << 8) | (index & 0xFF);
}

constexpr uint32_t none(char type, uint32_t index) { return encode(kDirNone, type, index, 0); }

template <typename T>
constexpr uint32_t write(char type, uint32_t index) { return encode(kDirWrite, type, index, sizeof(T)); }

template <typename T>
constexpr uint32_t read(char type, uint32_t index) { return encode(kDirRead, type, index, sizeof(T)); }

constexpr uint32_t size_of(uint32_t cmd) { return (cmd >> 16) & ((1u << kSizeBits) - 1); }

}  // namespace hdmi_ioc
