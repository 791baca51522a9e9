// The commands harness's inputs replayed against the real driver, inside
// the debug guest: each input (fuzz/commands_input.h) is decoded as the
// harness decodes it and its steps are sent to "/dev/hdmi" on a freshly
// loaded kestrix, as the harness boots a fresh board for each: commands
// with the records and pointers the input says, power-manager requests
// through the emulated power manager's debugfs control (which always
// passes a record for the answer), and S/PDIF interrupts through the
// register window and the interrupt control. The kernel's fault finders
// report on the console; this prints how many inputs it replayed and fails
// when a command was answered with an error the driver does not give or
// the module could not be reloaded.
//   commands_replay FILE_OR_FOLDER...
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/commands_input.h"
#include "guest_board.h"
#include "modules/hdmi/regs-hdmi.h"

namespace {

using guest::control;
using guest::register_value;
using guest::set_register;
using commands_input::Argument;
using commands_input::Input;
using commands_input::Step;

long wrong_answers = 0;

// The names in a folder, by getdents64(2): glibc's opendir() fails on
// 2.6.28 (its fstat() passes AT_EMPTY_PATH, 2.6.39). False when place is
// not a folder.
bool folder_names(const std::string& place, std::vector<std::string>& names)
{
    const int fd = ::open(place.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    alignas(8) char buffer[1 << 14];
    long got;
    while ((got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
        for (long at = 0; at < got;) {
            // struct linux_dirent64: inode, offset, record length, type, name.
            uint16_t length;
            std::memcpy(&length, buffer + at + 16, sizeof length);
            const char* name = buffer + at + 19;
            if (name[0] != '.')
                names.push_back(place + "/" + name);
            at += length;
        }
    }
    ::close(fd);
    return true;
}

std::vector<std::string> input_files(const std::vector<std::string>& places)
{
    std::vector<std::string> files;
    for (const std::string& place : places) {
        std::vector<std::string> names;
        if (!folder_names(place, names)) {
            files.push_back(place);
            continue;
        }
        std::sort(names.begin(), names.end());
        files.insert(files.end(), names.begin(), names.end());
    }
    return files;
}

// Room for a command's record, of any size a number gives; and pages whose
// second is unmapped: the first holds a straddling record's readable bytes
// at its end.
class Pages {
public:
    Pages()
    {
        page_ = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        base_ = static_cast<uint8_t*>(::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ::munmap(base_ + page_, page_);
    }
    uint8_t* record() { return record_.data(); }
    uint8_t* unmapped() { return base_ + page_; }
    uint8_t* straddling(size_t readable)
    {
        std::memset(base_ + page_ - readable, 0, readable);
        return base_ + page_ - readable;
    }

private:
    std::vector<uint8_t> record_ = std::vector<uint8_t>(size_t{1} << hdmi_ioc::kSizeBits);
    size_t page_;
    uint8_t* base_;
};

void send_command(int fd, Input& in, uint32_t cmd, Pages& pages)
{
    const size_t size = hdmi_ioc::size_of(cmd);
    void* arg = nullptr;
    switch (commands_input::argument_kind(in)) {
    case Argument::bytes:
        in.bytes(pages.record(), size);
        arg = pages.record();
        break;
    case Argument::small_number: {
        std::memset(pages.record(), 0, size);
        const uint32_t value = commands_input::small_number(in);
        std::memcpy(pages.record(), &value, std::min(size, sizeof value));
        arg = pages.record();
        break;
    }
    case Argument::straddling:
        arg = pages.straddling(commands_input::straddling_readable(in, size));
        break;
    case Argument::null:
        break;
    case Argument::unmapped:
        arg = pages.unmapped();
        break;
    }
    const int error = ::ioctl(fd, cmd, arg) == 0 ? 0 : errno;
    if (error != 0 && !guest::driver_error(error)) {
        std::printf("guest-replay: command 0x%08x answered %s\n", cmd, std::strerror(error));
        ++wrong_answers;
    }
}

// As the simulated receiver latches it: the status bits added to the
// receiver's, the transmitter's S/PDIF status set, the interrupt raised
// when the transmitter has it enabled.
void spdif_interrupt(uint8_t status)
{
    set_register(SPDIF_RX_IRQ_STATUS, register_value(SPDIF_RX_IRQ_STATUS) | status);
    if ((register_value(TX_IRQ_ENABLE) & TX_IRQ_ENABLE_SPDIF) == 0)
        return;
    set_register(TX_IRQ_STATUS, register_value(TX_IRQ_STATUS) | TX_IRQ_STATUS_SPDIF);
    control(guest::kSpdifInterrupt, "1\n");
}

bool reload() { return guest::unload_kestrix() == 0 && guest::load_kestrix() == 0; }

bool replay(const std::vector<uint8_t>& data, Pages& pages)
{
    if (!reload())
        return false;
    const int fd = ::open(guest::kDevice, O_RDWR);
    if (fd < 0)
        return false;
    Input in(data.data(), data.size());
    for (size_t step = 0; step < commands_input::kMaxSteps && !in.empty(); ++step) {
        switch (const Step kind = commands_input::step_kind(in)) {
        case Step::power_request:
            // A request the callback refuses fails the write: that is its answer.
            control(guest::kPowerControl, std::to_string(commands_input::power_request(in).request) + "\n");
            break;
        case Step::spdif_interrupt:
            spdif_interrupt(commands_input::interrupt_status(in));
            break;
        default:
            send_command(fd, in, commands_input::command_number(kind, in), pages);
            break;
        }
    }
    ::close(fd);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Pages pages;
    long replayed = 0;
    for (const std::string& file : input_files({argv + 1, argv + argc})) {
        std::vector<uint8_t> data;
        if (const int error = guest::read_file(file.c_str(), data); error != 0) {
            std::printf("guest-replay: %s cannot be read: %s\n", file.c_str(), std::strerror(error));
            return 1;
        }
        if (!replay(data, pages)) {
            std::printf("guest-replay: kestrix could not be reloaded before %s\n", file.c_str());
            return 1;
        }
        ++replayed;
    }
    std::printf("guest-replay: replayed %ld inputs\n", replayed);
    return replayed > 0 && wrong_answers == 0 ? 0 : 1;
}
