/*
 * Drives the board from a text file or FIFO of commands, read on a thread of its own. run() waits
 * for input, read_some() gathers bytes in a buffer, carry_out_lines() cuts it into lines and
 * carry_out() acts on them in order, so a wait holds back the commands after it. A faulty line is
 * reported on standard error and reading goes on. finish() sets finishing_ and signals an eventfd,
 * which ends both the wait for input and a pause; what is already written is still carried out
 * before the thread is joined.
 */
#include "board_control.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "board.h"
#include "board_config.h"
#include "hotplug_line.h"
#include "lib/edid/edid_file.h"

namespace sim {
namespace {

// A longer line is refused rather than gathered without bound.
constexpr size_t kMaxLine = 4096;
// An hour: the longest wait.
constexpr unsigned long kMaxWaitMs = 3'600'000;
constexpr size_t kReadChunk = 4096;

// The words are views into line, so they are valid while its buffer stays unchanged.
std::vector<std::string_view> words_of(std::string_view line)
{
    std::vector<std::string_view> words;
    constexpr std::string_view kBlanks = " \t\r";
    for (size_t at = line.find_first_not_of(kBlanks); at != std::string_view::npos;
         at = line.find_first_not_of(kBlanks, at)) {
        // The last word has no blank after it: find_first_of then gives npos, which the minimum
        // turns into the line's end.
        size_t end = std::min(line.find_first_of(kBlanks, at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

std::optional<unsigned long> decimal(std::string_view text, unsigned long max)
{
    unsigned long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // from_chars stops at the first character that is no digit, so "12x" is caught by the end
    // check; an empty text or an overflow comes back as an error.
    if (error != std::errc() || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return value;
}

// What follows the command word, blanks around it taken off: a path may hold blanks.
std::string_view argument_of(std::string_view line, std::string_view verb)
{
    // The verb is the line's first word, so the first match is the command itself. "sink  my
    // file.bin " gives "my file.bin".
    std::string_view rest = line.substr(line.find(verb) + verb.size());
    constexpr std::string_view kBlanks = " \t\r";
    size_t first = rest.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return rest.substr(first, rest.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

BoardControl::BoardControl(Board& board, const std::string& path) : board_(board), path_(path)
{
    // Without O_NONBLOCK a FIFO's open would wait for its writer.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        throw ConfigError("HDMI_SIM_CONTROL: cannot open " + path + ": " + std::strerror(errno));
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_ < 0) {
        // close() may change errno, so it is saved first. The descriptor is closed by hand because
        // the destructor does not run when a constructor throws.
        int error = errno;
        ::close(fd_);
        throw ConfigError("HDMI_SIM_CONTROL: no eventfd: " + std::string(std::strerror(error)));
    }
    // Started last, since run() uses both descriptors at once.
    thread_ = std::thread([this] { run(); });
}

BoardControl::~BoardControl()
{
    // The thread must be joined before the descriptors it polls are closed.
    finish();
    ::close(wake_);
    ::close(fd_);
}

void BoardControl::finish()
{
    // Makes a second call harmless, such as the destructor's after an explicit finish().
    if (!thread_.joinable())
        return;
    // Set before the wake-up is written, so that the woken thread finds it. The eventfd is never
    // read back, so it stays ready and later polls on it return at once too.
    finishing_ = true;
    const uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) != sizeof one)
        std::fprintf(stderr, "simulated board: HDMI_SIM_CONTROL: cannot wake its reader: %s\n", std::strerror(errno));
    thread_.join();
}

void BoardControl::run()
{
    std::string pending;
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
        // Once finishing, only what is already written is read.
        int ready = ::poll(fds, 2, finishing_ ? 0 : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            report(std::string("cannot wait for commands: ") + std::strerror(errno));
            break;
        }
        // Tests for any event, not just POLLIN, so that a hang-up or an error reaches read(),
        // which tells which it is.
        if (fds[0].revents == 0) {
            if (finishing_)
                break;
            continue;
        }
        if (!read_some(pending))
            break;
        carry_out_lines(pending);
    }
    // The last line of a file that does not end in a newline.
    if (!pending.empty() && !overlong_)
        carry_out(pending);
}

// Answers whether to go on reading: true also when nothing could be read for the moment, false at
// the end of the input or on an error. An unfinished line stays in pending either way.
bool BoardControl::read_some(std::string& pending)
{
    char buffer[kReadChunk];
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    if (n < 0) {
        report(std::string("cannot read: ") + std::strerror(errno));
        return false;
    }
    pending.append(buffer, static_cast<size_t>(n));
    return n > 0;
}

// Carries out the complete lines and keeps the rest for the next read: "cable 0\nwa" runs "cable
// 0" and leaves "wa".
void BoardControl::carry_out_lines(std::string& pending)
{
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
        if (overlong_)
            overlong_ = false;  // the end of a line already refused
        else
            carry_out(std::string_view(pending).substr(start, end - start));
    }
    // Erased after the loop, as the lines passed to carry_out() are views into pending.
    pending.erase(0, start);
    if (!overlong_ && pending.size() > kMaxLine) {
        // Counted here because carry_out() never sees this line. Its remaining pieces are dropped
        // as they come, and the newline that ends it clears overlong_ without counting it again.
        ++line_number_;
        report_line("longer than " + std::to_string(kMaxLine) + " bytes");
        overlong_ = true;
    }
    if (overlong_)
        pending.clear();
}

void BoardControl::carry_out(std::string_view line)
{
    // Blank lines and # comments count as well, so a reported number matches the line in the file.
    ++line_number_;
    // A line can still be too long here: one chunk may bring both the excess and the newline,
    // before the check on unfinished lines sees it.
    if (line.size() > kMaxLine) {
        report_line("longer than " + std::to_string(kMaxLine) + " bytes");
        return;
    }
    std::vector<std::string_view> words = words_of(line);
    if (words.empty() || words[0].front() == '#')
        return;
    std::string_view verb = words[0];
    if (verb == "cable") {
        if (words.size() != 2 || (words[1] != "0" && words[1] != "1"))
            return report_line("usage: cable 0|1");
        board_.hotplug().set_cable(words[1] == "1");
    } else if (verb == "sink") {
        std::string_view path = argument_of(line, verb);
        if (path.empty())
            return report_line("usage: sink FILE");
        change_sink(std::string(path));
    } else if (verb == "wait") {
        std::optional<unsigned long> ms = words.size() == 2 ? decimal(words[1], kMaxWaitMs) : std::nullopt;
        if (!ms)
            return report_line("usage: wait MS (0 to " + std::to_string(kMaxWaitMs) + ")");
        pause(*ms);
    } else {
        report_line("unknown command '" + std::string(verb) + "' (cable 0|1, sink FILE, wait MS)");
    }
}

void BoardControl::change_sink(const std::string& path)
{
    // A FIFO could hold the reader for good, and with it the end of the run.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return report_line("cannot read " + path + ": " + std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        return report_line(path + " is not a regular file");
    std::vector<uint8_t> edid;
    try {
        // Loaded before the cable is touched, so a file that cannot be used leaves the display as
        // it was.
        edid = edid_file::load_edid_file(path);
    } catch (const edid_file::EdidFileError& error) {
        return report_line(error.what());
    }
    HotplugLine& cable = board_.hotplug();
    // The display is exchanged with the cable out, and the cable ends plugged in even if it was
    // out before the command.
    cable.set_cable(false);
    board_.change_sink(edid);
    cable.set_cable(true);
}

void BoardControl::pause(unsigned long ms)
{
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so a poll that returns early just waits for what is left.
    // Rounding up keeps a remaining 0.4 ms from becoming a timeout of 0, which would spin. Once
    // finishing_ is set, waits end at once and the commands after them follow without delay.
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
    while (!finishing_) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return;
        pollfd wake{wake_, POLLIN, 0};
        ::poll(&wake, 1, static_cast<int>(left));
    }
}

void BoardControl::report(const std::string& problem) const
{
    std::fprintf(stderr, "simulated board: HDMI_SIM_CONTROL %s: %s\n", path_.c_str(), problem.c_str());
}

void BoardControl::report_line(const std::string& problem) const
{
    report("line " + std::to_string(line_number_) + ": " + problem);
}

}  // namespace sim
