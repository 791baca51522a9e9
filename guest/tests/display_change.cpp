// A change of display on the guest's board (debugfs hdmi_board/edid), run
// inside the guest with the board loaded: a watcher of /dev/hpd sees the
// cable drop and rise again, the DDC bus answers with the new EDID in every
// segment, the file reads it back, an EDID larger than E-DDC can address
// changes nothing, and an unplugged cable is plugged with the new display.
// The display of the boot is put back at the end. One line per check:
//   guest-test NAME: ok | guest-test NAME: FAIL what
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "guest/tests/guest_board.h"
#include "guest/tests/guest_report.h"
#include "lib/edid/i2c_ddc.h"

using guest_test::failures;
using guest_test::report;
using guest::kCable;
using guest::kEdid;

namespace {

const char* const kHpd = "/dev/hpd";
const char* const kDdc = "/dev/i2c-ddc";
constexpr long kEdidAddress = 0x50;
constexpr long kSegmentAddress = 0x30;
constexpr size_t kSegmentSize = 256;
constexpr size_t kEddcMax = 128 * kSegmentSize;

// The board's EDID as its debugfs file reads back; nothing when it cannot
// be read, which no EDID written equals.
std::vector<uint8_t> board_edid()
{
    std::vector<uint8_t> bytes;
    return guest::read_file(kEdid, bytes) == 0 ? bytes : std::vector<uint8_t>{};
}

// Writes BYTES in one opening of the EDID file, in writes of at most CHUNK:
// the errno of the first write that failed, or 0.
int write_edid(const std::vector<uint8_t>& bytes, size_t chunk)
{
    int fd = open(kEdid, O_WRONLY);
    if (fd < 0)
        return errno;
    int error = 0;
    for (size_t at = 0; at < bytes.size() && !error; at += chunk) {
        size_t n = std::min(chunk, bytes.size() - at);
        if (write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n))
            error = errno;
    }
    close(fd);
    return error;
}

std::string cable()
{
    std::string state;
    std::ifstream(kCable) >> state;
    return state;
}

// COUNT bytes of the sink at SEGMENT from OFFSET, through the DDC bus as the
// library reads it (E-DDC: the segment pointer, then the memory).
std::vector<uint8_t> ddc_read(uint8_t segment, uint8_t offset, size_t count)
{
    std::vector<uint8_t> bytes(count);
    int fd = open(kDdc, O_RDWR);
    if (fd < 0)
        return {};
    bool ok = ioctl(fd, I2C_DDC_SELECT, kSegmentAddress) == 0 && write(fd, &segment, 1) == 1 &&
              ioctl(fd, I2C_DDC_SELECT_DATA, kEdidAddress) == 0 && write(fd, &offset, 1) == 1 &&
              read(fd, bytes.data(), count) == static_cast<ssize_t>(count);
    close(fd);
    return ok ? bytes : std::vector<uint8_t>{};
}

// Three blocks of bytes no two alike within a block, so that a read from the
// wrong place shows.
std::vector<uint8_t> new_display()
{
    std::vector<uint8_t> bytes(3 * 128);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 128 + 3);
    return bytes;
}

// The states a watcher of /dev/hpd reads while the display changes: the
// watcher, forked before the change, reads each change it is woken for.
std::vector<int32_t> states_during_change(const std::vector<uint8_t>& edid, int& change_error,
                                          std::chrono::milliseconds& change_took)
{
    int hpd = open(kHpd, O_RDONLY);
    int pipe_fds[2];
    if (hpd < 0 || pipe(pipe_fds) != 0)
        return {};
    pid_t watcher = fork();
    if (watcher == 0) {
        close(pipe_fds[0]);
        for (int reads = 0; reads < 2; ++reads) {
            pollfd watched{hpd, POLLIN, 0};
            int32_t state;
            if (poll(&watched, 1, 3000) != 1 || read(hpd, &state, sizeof(state)) != sizeof(state))
                break;
            if (write(pipe_fds[1], &state, sizeof(state)) != sizeof(state))
                break;
        }
        _exit(0);
    }
    close(pipe_fds[1]);
    // The watcher is waiting in poll before the cable drops.
    usleep(200000);
    auto start = std::chrono::steady_clock::now();
    change_error = write_edid(edid, 100);
    change_took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    std::vector<int32_t> states;
    int32_t state;
    while (read(pipe_fds[0], &state, sizeof(state)) == sizeof(state))
        states.push_back(state);
    close(pipe_fds[0]);
    waitpid(watcher, nullptr, 0);
    close(hpd);
    return states;
}

std::string text_of(const std::vector<int32_t>& states)
{
    std::string text;
    for (int32_t state : states)
        text += std::to_string(state) + " ";
    return text.empty() ? "none" : text;
}

}  // namespace

int main()
{
    const std::vector<uint8_t> boot_display = board_edid();
    const std::vector<uint8_t> edid = new_display();

    int change_error = 0;
    std::chrono::milliseconds took{};
    std::vector<int32_t> states = states_during_change(edid, change_error, took);
    report("display.ChangeDropsAndRaisesTheCable",
           change_error                                   ? std::string("write: ") + std::strerror(change_error)
           : states != std::vector<int32_t>{0, 1}         ? "the watcher read " + text_of(states)
           : took < std::chrono::milliseconds(100)        ? "the cable was down " + std::to_string(took.count()) + " ms"
           : cable() != "1"                               ? "the cable is " + cable()
                                                          : "");

    std::vector<uint8_t> segment0 = ddc_read(0, 0, 2 * 128);
    std::vector<uint8_t> segment1 = ddc_read(1, 0, kSegmentSize);
    std::vector<uint8_t> expected1(edid.begin() + kSegmentSize, edid.end());
    expected1.resize(kSegmentSize, 0xFF);
    report("display.TheBusAnswersWithTheNewEdid",
           segment0 != std::vector<uint8_t>(edid.begin(), edid.begin() + kSegmentSize)
               ? "segment 0 differs"
           : segment1 != expected1 ? "segment 1 differs (past the end: 0xFF)"
                                   : "");
    report("display.TheNewEdidReadsBack", board_edid() != edid ? "the file reads other bytes" : "");

    std::vector<uint8_t> too_large(kEddcMax + 1, 0x5A);
    int error = write_edid(too_large, too_large.size());
    report("display.MoreThanEddcAddressesChangesNothing",
           error != EFBIG          ? std::string("write: ") + std::strerror(error)
           : board_edid() != edid ? "the EDID changed"
                                      : "");

    guest::control(kCable, "0\n");
    error = write_edid(boot_display, boot_display.size());
    report("display.PlugsAnUnpluggedCable",
           error                   ? std::string("write: ") + std::strerror(error)
           : cable() != "1"        ? "the cable is " + cable()
           : board_edid() != boot_display ? "the boot display did not come back"
                                              : "");
    return failures ? 1 : 0;
}
