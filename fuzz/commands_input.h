// The commands harness's input format, decoded alike by the harness
// (commands_fuzzer.cpp, against the simulated board) and by the guest's
// replay of its corpus (guest/tests/commands_replay.cpp, against the real
// "/dev/hdmi"): a sequence of commands sent to "/dev/hdmi" on a booted
// board, with power-manager requests and S/PDIF receiver interrupts between
// them.
//
// A step is one kind byte (its value modulo 8: 0-3, 4, 5, 6, 7 in the order
// below), then what the kind needs:
//   command from the tables:  index byte, argument
//   near-miss of one:         index byte, change byte, argument
//   any number:               4 bytes, little-endian, argument
//   power manager request:    request byte, whether to pass a record
//   S/PDIF interrupt:         the status byte the receiver latches
// and an argument is one byte saying what the driver is handed (the
// command's size read from its number):
//   0 the bytes that follow   1 a small number: one byte, widened
//   2 a record whose end lies on an inaccessible page (a length byte)
//   3 null                    4 an address nothing maps
// Input that runs out reads as zeros. At most kMaxSteps steps are taken.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "modules/hdmi/commands.h"
#include "modules/hdmi/ioctl_encoding.h"
#include "modules/hdmi/kernel_records.h"

namespace commands_input {

inline constexpr size_t kMaxSteps = 64;

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // n bytes at once, as n calls of byte() give them.
    void bytes(uint8_t* to, size_t n)
    {
        const size_t left = std::min(n, size_ - std::min(at_, size_));
        std::memcpy(to, data_ + at_, left);
        std::memset(to + left, 0, n - left);
        at_ += left;
    }
    uint32_t word()
    {
        uint32_t value = 0;
        for (unsigned n = 0; n < 4; ++n)
            value |= static_cast<uint32_t>(byte()) << (8 * n);
        return value;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

enum class Step { table_command, near_miss, any_number, power_request, spdif_interrupt };

inline Step step_kind(Input& in)
{
    switch (in.byte() % 8) {
    case 4:
        return Step::near_miss;
    case 5:
        return Step::any_number;
    case 6:
        return Step::power_request;
    case 7:
        return Step::spdif_interrupt;
    default:
        return Step::table_command;
    }
}

inline uint32_t table_command(Input& in) { return kHdmiCommands[in.byte() % kHdmiCommandCount].number; }

// The same type changed where a caller's build could differ: another size
// (of the records and scalars the commands take, or one off), another
// direction, a neighbouring index, the other family.
inline uint32_t near_miss(uint32_t cmd, uint8_t change)
{
    constexpr uint32_t kDirShift = 30;
    constexpr uint32_t kSizeShift = 16;
    constexpr uint32_t kSizeMask = (1u << hdmi_ioc::kSizeBits) - 1;
    static constexpr uint32_t kSizes[] = {0, 1, 2, 4, 8, 12, 24, 36, 40, 92};
    const uint32_t size = hdmi_ioc::size_of(cmd);
    auto with_size = [cmd](uint32_t s) { return (cmd & ~(kSizeMask << kSizeShift)) | (s & kSizeMask) << kSizeShift; };
    switch (change % 6) {
    case 0:
        return with_size(kSizes[(change / 6) % std::size(kSizes)]);
    case 1:
        return with_size(size + 1);
    case 2:
        return with_size(size - 1);
    case 3:
        return (cmd & ~(3u << kDirShift)) | static_cast<uint32_t>(change / 6 % 4) << kDirShift;
    case 4:
        return (cmd & ~0xFFu) | ((cmd + (change & 0x80 ? 0xFFu : 1u)) & 0xFFu);
    default:
        return cmd ^ (static_cast<uint32_t>('h' ^ 'a') << 8);
    }
}

// The number a command step sends (kind table_command, near_miss or
// any_number).
inline uint32_t command_number(Step kind, Input& in)
{
    switch (kind) {
    case Step::near_miss: {
        const uint32_t cmd = table_command(in);
        return near_miss(cmd, in.byte());
    }
    case Step::any_number:
        return in.word();
    default:
        return table_command(in);
    }
}

enum class Argument { bytes, small_number, straddling, null, unmapped };

inline Argument argument_kind(Input& in) { return static_cast<Argument>(in.byte() % 5); }

// A small number's value, widened to the command's size.
inline uint32_t small_number(Input& in) { return in.byte(); }

// How many bytes of a straddling record of `size` bytes are readable.
inline size_t straddling_readable(Input& in, size_t size) { return size == 0 ? 0 : in.byte() % size; }

// A power manager's request: off, on, status, and two numbers no power
// manager sends; with or without a record for the answer.
struct PowerRequest {
    int request;
    bool record;
};

inline PowerRequest power_request(Input& in)
{
    static constexpr int kRequests[] = {KESTRIX_PWR_CMD_OFF, KESTRIX_PWR_CMD_ON, KESTRIX_PWR_CMD_GETSTATUS, -1, 3};
    const int request = kRequests[in.byte() % std::size(kRequests)];
    return {request, in.byte() % 2 != 0};
}

inline uint8_t interrupt_status(Input& in) { return in.byte(); }

}  // namespace commands_input
