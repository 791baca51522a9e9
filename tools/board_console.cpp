/*
 * Turns text lines into calls on a simulated board and on the descriptors it hands out. run_lines
 * bounds a line's length and passes it to run, which splits it into words for dispatch; the
 * handler chosen there checks its operands before it acts on the board. Malformed input is thrown
 * as ConsoleError and ends in failure, which sets failed_, while a failed system call is reported
 * by system_result from errno. The handlers share opened_ and last_fd_, so a descriptor has to
 * come from open here before close, ioctl, read or write accepts it.
 */
#include "board_console.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iomanip>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "command_names.h"
#include "lib/sys.h"
#include "modules/hdmi/kernel.h"
#include "sim/board.h"
#include "sim/hotplug_line.h"
#include "sim/sink_analyser.h"
#include "sim/user_copy.h"

namespace tools {
namespace {

constexpr const char* kDeviceDirectory = "/dev/";

// Thrown for input the console refuses; run catches this type alone, so another exception passes
// through to the caller of run.
class ConsoleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Splits at runs of whitespace, so no word is empty and a blank line gives an empty vector. There
// is no quoting: a path with a space in it becomes two words.
std::vector<std::string> split(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The count includes the verb itself, so a command with one operand asks for 2.
void expect_words(const std::vector<std::string>& words, size_t count, const char* usage)
{
    if (words.size() != count)
        throw ConsoleError(std::string("usage: ") + usage);
}

// Base 0 lets the prefix choose the radix: "16" and "0x10" both give 16, and "010" gives 8. A max
// that fits the destination type is what makes the callers' narrowing casts lossless.
unsigned long number(const std::string& text, unsigned long max = 0xFFFFFFFFul)
{
    size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(text, &used, 0);
    } catch (const std::exception&) {
        // An overflow or a word without digits joins the common refusal below, since a used count
        // of 0 cannot match a non-empty text.
        used = 0;
    }
    // The used count catches trailing characters, as in "12z". The minus sign needs its own test
    // because stoul accepts it and wraps the value around.
    if (text.empty() || used != text.size() || text[0] == '-' || value > max)
        throw ConsoleError("not a number in range: " + text);
    return value;
}

// Two digits make one byte, in the order written: "0aFF" gives 0x0A, 0xFF. An empty text gives no
// bytes and is no error.
std::vector<unsigned char> hex_bytes(const std::string& text)
{
    if (text.size() % 2 != 0)
        throw ConsoleError("hex bytes come in pairs: " + text);
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        std::string pair = text.substr(i, 2);
        // Both digits are checked first because stoul by itself would take a sign or stop early:
        // "+5" would pass as 5. The casts keep isxdigit defined for bytes above 0x7F.
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) ||
            !std::isxdigit(static_cast<unsigned char>(pair[1])))
            throw ConsoleError("not hex: " + text);
        bytes.push_back(static_cast<unsigned char>(std::stoul(pair, nullptr, 16)));
    }
    return bytes;
}

}  // namespace

std::string BoardConsole::help()
{
    std::string text =
        "commands, one a line (FD '.' is the most recent open):\n"
        "  insmod | rmmod                        load or unload kestrix\n"
        "  pm on|off|status                      power manager command to the callback\n"
        "  open PATH | close FD                  user-side descriptors of the board's /dev nodes\n"
        "  ioctl FD CMD [ARG]                    CMD: name or hex number; ARG: u8:V | u32:V |\n"
        "                                        bytes:HEX | out:N | null | bad (pointers), val:V\n"
        "  read FD N | write FD HEX              plain read and write\n"
        "  mmio r8|r32 ADDR | mmio w8|w32 ADDR V board-side register access\n"
        "  irq spdif STATUS                      S/PDIF receiver interrupt with that status byte\n"
        "  cable 0|1                             unplug or plug the sink\n"
        "  log                                   kernel log lines since the last log\n"
        "  dump PATH                             the board's state as JSON\n"
        "  sink                                  what the display receives now, and the findings\n"
        "\n"
        "command names of ioctl (/dev/hdmi's, then those of the I2C buses and /dev/fb0):\n";
    constexpr size_t kWidth = 80;
    std::string row = " ";
    // Starts a new row when the name and its leading space would pass kWidth. The unfinished last
    // row stays in row and is added by the return statement.
    const auto add = [&](const char* name) {
        if (row.size() + 1 + std::strlen(name) > kWidth) {
            text += row + '\n';
            row = " ";
        }
        row += std::string(" ") + name;
    };
    for (const HdmiCommand& command : kHdmiCommands)
        add(command.name);
    for (const DeviceCommand& command : kDeviceCommands)
        add(command.name);
    return text + row + '\n';
}

void BoardConsole::run_lines(std::istream& in)
{
    std::vector<char> line(kMaxLineBytes + 1);  // the line and the end getline puts after it
    // The counter advances on refused and blank lines too, so the number in an error matches the
    // line's place in the input.
    for (unsigned long number = 1;; ++number) {
        // getline stores at most one character less than the size given, so a line of exactly
        // kMaxLineBytes still fits. Fail without eof therefore marks a longer line, and fail with
        // eof means nothing was left to read.
        in.getline(line.data(), static_cast<std::streamsize>(line.size()));
        if (in.fail() && !in.eof()) {
            // The line's first kMaxLineBytes were taken and it goes on: the
            // rest is passed over, never held.
            in.clear();
            // With the largest streamsize there is no limit on the count, so this stops just past
            // the line end or at the end of input. The clear before it is needed, as a failed
            // stream would ignore nothing.
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            failure("line " + std::to_string(number) + " is longer than " + std::to_string(kMaxLineBytes) +
                    " bytes");
            continue;
        }
        if (in.fail())
            return;
        // What was taken, less the line end where there was one.
        const size_t length = static_cast<size_t>(in.gcount()) - (in.eof() ? 0 : 1);
        // The length is passed explicitly, so a zero byte inside the line does not cut it short.
        run(std::string(line.data(), length));
        if (in.eof())
            return;
    }
}

void BoardConsole::run(const std::string& line)
{
    // The test on words[0][0] relies on split giving no empty words. Spaces before '#' are dropped
    // by then, so an indented comment is skipped too.
    auto words = split(line);
    if (words.empty() || words[0][0] == '#')
        return;
    if (echo_)
        out_ << "> " << line << '\n';
    try {
        dispatch(words);
    } catch (const ConsoleError& error) {
        failure(error.what());
    }
}

void BoardConsole::failure(const std::string& why)
{
    out_ << "error: " << why << '\n';
    failed_ = true;
}

void BoardConsole::dispatch(const std::vector<std::string>& words)
{
    // Verbs without operands are checked here, the others in their handlers. A throw leaves
    // through run, which prints the error line.
    const std::string& verb = words[0];
    if (verb == "insmod" || verb == "rmmod") {
        expect_words(words, 1, verb.c_str());
        result(verb == "insmod" ? board_.insmod() : board_.rmmod());
    } else if (verb == "pm") {
        power(words);
    } else if (verb == "open") {
        open(words);
    } else if (verb == "close") {
        close(words);
    } else if (verb == "ioctl") {
        ioctl(words);
    } else if (verb == "read") {
        read(words);
    } else if (verb == "write") {
        write(words);
    } else if (verb == "mmio") {
        mmio(words);
    } else if (verb == "irq") {
        irq(words);
    } else if (verb == "cable") {
        cable(words);
    } else if (verb == "log") {
        expect_words(words, 1, "log");
        log();
    } else if (verb == "dump") {
        dump(words);
    } else if (verb == "sink") {
        expect_words(words, 1, "sink");
        out_ << sim::sink_report(board_.sink_analyser().now());
        result(0);
    } else {
        throw ConsoleError("unknown command: " + verb);
    }
}

void BoardConsole::power(const std::vector<std::string>& words)
{
    expect_words(words, 2, "pm on|off|status");
    int cmd;
    if (words[1] == "on")
        cmd = PWR_CMD_ON;
    else if (words[1] == "off")
        cmd = PWR_CMD_OFF;
    else if (words[1] == "status")
        cmd = PWR_CMD_GETSTATUS;
    else
        throw ConsoleError("usage: pm on|off|status");
    // Starts as unknown, so the status line after a successful call shows "unknown" unless the
    // call stored a status of on or off.
    stpwrinfo info{PWR_STATUS_UNKNOWN};
    int answer = board_.power_command(DEVICE_HDMI, cmd, &info);
    if (answer == 0)
        out_ << "status: " << (info.status == PWR_STATUS_ON ? "on" : info.status == PWR_STATUS_OFF ? "off" : "unknown")
             << '\n';
    result(answer);
}

void BoardConsole::open(const std::vector<std::string>& words)
{
    expect_words(words, 2, "open PATH");
    // The console works on the board, not on the machine it runs on.
    const std::string& path = words[1];
    // rfind with position 0 tries the match at the start alone, which makes it a prefix test.
    if (path.rfind(kDeviceDirectory, 0) != 0)
        throw ConsoleError("not a board device: " + path);
    int fd = board_.open_device(path.c_str(), O_RDWR);
    // A failed open leaves last_fd_ as it was, so "." still names the earlier descriptor.
    if (fd >= 0) {
        opened_.insert(fd);
        last_fd_ = fd;
    }
    system_result(fd);
}

void BoardConsole::close(const std::vector<std::string>& words)
{
    expect_words(words, 2, "close FD");
    int fd = descriptor(words[1]);
    int answer = sys::close(fd);
    // The descriptor is gone even when its close reports an error.
    opened_.erase(fd);
    // There is no step back to an older open: after opens that give 5 and 6, "close ." closes 6,
    // and "." is then refused although 5 is still open and can be named by number.
    if (fd == last_fd_)
        last_fd_ = -1;
    system_result(answer);
}

void BoardConsole::ioctl(const std::vector<std::string>& words)
{
    if (words.size() != 3 && words.size() != 4)
        throw ConsoleError("usage: ioctl FD CMD [ARG]");
    int fd = descriptor(words[1]);
    uint32_t cmd;
    // Names are tried first, and a number needs its 0x prefix; a plain decimal is refused as an
    // unknown name.
    if (auto named = command_number(words[2]))
        cmd = *named;
    else if (words[2].rfind("0x", 0) == 0)
        cmd = static_cast<uint32_t>(number(words[2]));
    else
        throw ConsoleError("unknown command name: " + words[2]);

    std::vector<unsigned char> buffer;
    uintptr_t arg = 0;
    bool show_out = false;
    bool in_memory = false;
    // Without ARG the call gets 0, the same as with "null".
    if (words.size() == 4) {
        const std::string& argument = words[3];
        auto colon = argument.find(':');
        std::string kind = argument.substr(0, colon);
        std::string value = colon == std::string::npos ? "" : argument.substr(colon + 1);
        bool by_value = kind == "val" && colon != std::string::npos;
        // Set for the forms that carry a colon, apart from val. "u8" without a value and "null:1"
        // match no branch below and are refused.
        in_memory = colon != std::string::npos && !by_value;
        if (kind == "u8" && in_memory) {
            buffer.push_back(static_cast<unsigned char>(number(value, 0xFF)));
        } else if (kind == "u32" && in_memory) {
            uint32_t v = static_cast<uint32_t>(number(value));
            buffer.resize(4);
            // The copy keeps the host's byte order, as a C program passing the address of a
            // uint32_t would.
            std::memcpy(buffer.data(), &v, 4);
        } else if (kind == "bytes" && in_memory) {
            buffer = hex_bytes(value);
        } else if (kind == "out" && in_memory) {
            buffer.resize(number(value, 4096));
            show_out = true;
        } else if (by_value) {
            arg = number(value);  // the argument word itself, as I2C_SLAVE takes its address
        } else if (argument == "null") {
            arg = 0;
        } else if (argument == "bad") {
            arg = sim::inaccessible_address();
        } else {
            throw ConsoleError("ARG is u8:V, u32:V, val:V, bytes:HEX, out:N, null or bad: " + argument);
        }
    }
    // The device copies the size of the command's record, whatever the
    // caller gave: the memory behind the argument has at least that, the
    // bytes past what was given zero.
    const size_t given = buffer.size();
    // With a 4-byte record, "u8:5" is passed as 05 00 00 00. The address is taken after the
    // resize, which may move the storage, and the buffer must not grow again before the call.
    if (in_memory) {
        buffer.resize(std::max<size_t>(given, argument_size(cmd)));
        arg = reinterpret_cast<uintptr_t>(buffer.data());
    }
    system_result(sys::ioctl(fd, cmd, arg));
    // Prints the N bytes asked for, not the padded size, and does so after a failed call as well.
    if (show_out)
        bytes_out(buffer.data(), given);
}

void BoardConsole::read(const std::vector<std::string>& words)
{
    expect_words(words, 3, "read FD N");
    int fd = descriptor(words[1]);
    // The buffer's size is the count requested, at most 4096.
    std::vector<unsigned char> buffer(number(words[2], 4096));
    ssize_t count = sys::read(fd, buffer.data(), buffer.size());
    system_result(count);
    // A failed read or one at the end still prints an "out:" line, with no bytes after it.
    bytes_out(buffer.data(), count > 0 ? static_cast<size_t>(count) : 0);
}

void BoardConsole::write(const std::vector<std::string>& words)
{
    expect_words(words, 3, "write FD HEX");
    int fd = descriptor(words[1]);
    auto bytes = hex_bytes(words[2]);
    system_result(sys::write(fd, bytes.data(), bytes.size()));
}

void BoardConsole::mmio(const std::vector<std::string>& words)
{
    if (words.size() < 3)
        throw ConsoleError("usage: mmio r8|r32 ADDR | mmio w8|w32 ADDR V");
    const std::string& op = words[1];
    uint32_t addr = static_cast<uint32_t>(number(words[2]));
    if (op == "r8" || op == "r32") {
        expect_words(words, 3, "mmio r8|r32 ADDR");
        // Both widths make the same peek; r8 then keeps the low 8 bits of the value.
        uint32_t value = board_.registers().peek(addr);
        size_t width = 4;
        if (op == "r8") {
            value &= 0xFF;
            width = 1;
        }
        out_ << "0x" << std::hex << std::setw(static_cast<int>(width * 2)) << std::setfill('0') << value
             << std::dec << std::setfill(' ') << '\n';
        result(0);
        unsigned char bytes[4];
        // The value is shown again as bytes in host order: on a little-endian host 0x12345678
        // gives "out: 78 56 34 12".
        std::memcpy(bytes, &value, sizeof bytes);
        bytes_out(bytes, width);
    } else if (op == "w8" || op == "w32") {
        expect_words(words, 4, "mmio w8|w32 ADDR V");
        // The widths differ here in the largest value accepted; the poke is the same.
        board_.registers().poke(addr, static_cast<uint32_t>(number(words[3], op == "w8" ? 0xFF : 0xFFFFFFFF)));
        result(0);
    } else {
        throw ConsoleError("usage: mmio r8|r32 ADDR | mmio w8|w32 ADDR V");
    }
}

void BoardConsole::irq(const std::vector<std::string>& words)
{
    if (words.size() != 3 || words[1] != "spdif")
        throw ConsoleError("usage: irq spdif STATUS");
    uint8_t status = static_cast<uint8_t>(number(words[2], 0xFF));
    // How many handlers took the interrupt.
    result(board_.raise_spdif_interrupt(status));
}

void BoardConsole::cable(const std::vector<std::string>& words)
{
    expect_words(words, 2, "cable 0|1");
    if (words[1] != "0" && words[1] != "1")
        throw ConsoleError("usage: cable 0|1");
    board_.hotplug().set_cable(words[1] == "1");
    result(0);
}

void BoardConsole::log()
{
    for (const auto& line : board_.take_new_log()) {
        out_ << line;
        // The empty test comes first because back() on an empty string is undefined.
        if (line.empty() || line.back() != '\n')
            out_ << '\n';
    }
    result(0);
}

void BoardConsole::dump(const std::vector<std::string>& words)
{
    expect_words(words, 2, "dump PATH");
    try {
        // A runtime_error from the write is rethrown as ConsoleError, so it prints an error line
        // and counts as a failure instead of ending the run.
        board_.write_dump(words[1]);
    } catch (const std::runtime_error& error) {
        throw ConsoleError(error.what());
    }
    result(0);
}

// Turns an FD word into a descriptor in opened_, or throws. The limit 0x7FFFFFFF keeps the cast to
// int in range.
int BoardConsole::descriptor(const std::string& word) const
{
    if (word == ".") {
        if (last_fd_ < 0)
            throw ConsoleError("no descriptor is open");
        return last_fd_;
    }
    const int fd = static_cast<int>(number(word, 0x7FFFFFFF));
    if (opened_.count(fd) == 0)
        throw ConsoleError("not a descriptor the console opened: " + word);
    return fd;
}

void BoardConsole::result(long value) { out_ << "= " << value << '\n'; }

// Must follow the system call directly, since another call in between could change errno.
void BoardConsole::system_result(long value)
{
    if (value < 0) {
        // Saved before any output, as writing to the stream may itself set errno. strerrorname_np
        // gives null for a number it does not know, shown as "?".
        int error = errno;
        const char* name = strerrorname_np(error);
        out_ << "errno: " << (name ? name : "?") << " (" << std::strerror(error) << ")\n";
    }
    result(value);
}

void BoardConsole::bytes_out(const unsigned char* data, size_t count)
{
    out_ << "out:";
    // The width lasts for one output and is set again for every byte; the cast prints a number
    // instead of a character.
    for (size_t i = 0; i < count; ++i)
        out_ << ' ' << std::hex << std::uppercase << std::setw(2) << std::setfill('0') << static_cast<unsigned>(data[i]);
    // The other format flags stay on the stream, so they are put back here; otherwise the next "=
    // N" would come out in hex.
    out_ << std::dec << std::nouppercase << std::setfill(' ') << '\n';
}

}  // namespace tools
