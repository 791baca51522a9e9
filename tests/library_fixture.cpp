/*
 * Puts a recording layer between the user-side library and the simulated device. The constructor
 * registers a "/dev/hdmi" node whose opener wraps the real device in a SpyFile, and each ioctl is
 * noted in the shared Spy before it is refused or passed on. The assertions then read two records:
 * the board's list of commands and the spy's list with arguments.
 */
#include "library_fixture.h"

#include <sstream>

#include "driver_fixture.h"
#include "lib/hdmi/libhdmi.h"
#include "lib/hdmi/libiic.h"
#include "sim/misc_file.h"
#include "sim/user_copy.h"

namespace test {
namespace {

// These take apart a Linux ioctl number: 0x40016800 has size 1 and the write bit set.
constexpr uint32_t ioc_size(uint32_t cmd) { return (cmd >> 16) & 0x3FFF; }
constexpr bool ioc_writes(uint32_t cmd) { return (cmd >> 30) & 1; }

class SpyFile : public sim::DeviceFile {
public:
    SpyFile(sim::Board& board, std::unique_ptr<sim::DeviceFile> device, std::shared_ptr<LibraryTest::Spy> spy)
        : board_(board), device_(std::move(device)), spy_(std::move(spy))
    {
    }

    ssize_t read(void* buf, size_t count) override { return device_->read(buf, count); }
    ssize_t write(const void* buf, size_t count) override { return device_->write(buf, count); }
    int close() override { return device_->close(); }

    int ioctl(unsigned long request, uintptr_t arg) override
    {
        uint32_t cmd = static_cast<uint32_t>(request);
        SentCommand sent{cmd, {}};
        if (ioc_writes(cmd)) {
            sent.arg.resize(ioc_size(cmd));
            // An unreadable argument leaves an empty record instead of none, so the sending still
            // counts when argument_bytes() looks for the n-th.
            if (!sim::copy_from_caller(sent.arg.data(), arg, sent.arg.size()))
                sent.arg.clear();
        }
        spy_->sent.push_back(std::move(sent));
        if (spy_->refused.count(cmd)) {
            // The device never sees a refused command, so it is entered in the board's list here;
            // otherwise commands() and count() would miss it.
            board_.record_hdmi_command(cmd, -EFAULT);
            return fail(EFAULT);
        }
        return device_->ioctl(request, arg);
    }

private:
    sim::Board& board_;
    std::unique_ptr<sim::DeviceFile> device_;
    std::shared_ptr<LibraryTest::Spy> spy_;
};

}  // namespace

LibraryTest::LibraryTest(sim::BoardConfig config)
    : board_(std::make_unique<sim::Board>(std::move(config))), spy_(std::make_shared<Spy>())
{
    board_->add_node("/dev/hdmi", [board = board_.get(), spy = spy_](int) -> std::unique_ptr<sim::DeviceFile> {
        auto device = sim::open_misc_file(*board, "hdmi");
        if (!device)
            return nullptr;
        // Only an open that yielded a device is counted.
        ++spy->opens;
        return std::make_unique<SpyFile>(*board, std::move(device), spy);
    });
}

LibraryTest::~LibraryTest()
{
    // The members are destroyed after this body, so the library closes its descriptors while the
    // board still exists. Capturing keeps its messages out of the test output.
    stdout_of([] {
        HDMIClose();
        IICClose();
    });
}

sim::BoardConfig LibraryTest::default_config() { return test_config(); }

sim::BoardConfig LibraryTest::with_fault(const std::string& name, std::optional<long> number)
{
    sim::BoardConfig config = test_config();
    config.faults.set(name, number);
    return config;
}

std::vector<uint32_t> LibraryTest::commands() const
{
    std::vector<uint32_t> out;
    for (const auto& command : board_->hdmi_commands())
        out.push_back(command.cmd);
    return out;
}

size_t LibraryTest::count(uint32_t cmd) const
{
    size_t n = 0;
    for (uint32_t c : commands())
        n += c == cmd;
    return n;
}

const std::vector<uint8_t>& LibraryTest::argument_bytes(uint32_t cmd, size_t n) const
{
    static const std::vector<uint8_t> none;
    // The counter drops only on a matching command, because && stops before n-- for the others.
    // When none is left the test is marked failed but goes on, with an empty argument.
    for (const SentCommand& sent : spy_->sent)
        if (sent.cmd == cmd && n-- == 0)
            return sent.arg;
    ADD_FAILURE() << "command 0x" << std::hex << cmd << " was not sent that often";
    return none;
}

std::string LibraryTest::stdout_of(const std::function<void()>& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

std::string LibraryTest::stderr_of(const std::function<void()>& f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

std::vector<uint8_t> bytes_of(const std::string& hex)
{
    std::vector<uint8_t> out;
    std::istringstream in(hex);
    unsigned value = 0;
    while (in >> std::hex >> value)
        out.push_back(static_cast<uint8_t>(value));
    return out;
}

}  // namespace test
