// The simulated board's console: one command a line, run against the current
// board, the host counterpart of poking a real board with devmem, i2cset and
// small ioctl programs.
//
// Every command prints what it has to show, then one line "= N" with its
// result (a system call's return value; 0 for console commands that
// succeed), then, where bytes were read back, one line "out: XX XX ...".
// A failed system call shows "errno: NAME (text)" before its "= -1". An
// unknown or malformed command prints "error: ..." in place of "= N".
// Only the board's device nodes are opened, never a file of the host, and
// only the descriptors the console opened are reached.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace sim {
class Board;
}

namespace tools {

class BoardConsole {
public:
    // A line is held up to this many bytes; a longer one fails unread.
    static constexpr size_t kMaxLineBytes = 64 * 1024;

    // echo: each command is printed, after "> ", before its answer.
    BoardConsole(sim::Board& board, std::ostream& out, bool echo = false) : board_(board), out_(out), echo_(echo) {}

    // Runs every line of in, to its end.
    void run_lines(std::istream& in);
    // Runs one line; blank lines and '#' comments print nothing.
    void run(const std::string& line);
    // Whether a line so far failed to parse or run ("error: ..."); an
    // "errno:" answer is a result, not a failure.
    bool any_failed() const { return failed_; }

    // The commands, and the command names ioctl takes.
    static std::string help();

private:
    void dispatch(const std::vector<std::string>& words);
    void power(const std::vector<std::string>& words);
    void open(const std::vector<std::string>& words);
    void close(const std::vector<std::string>& words);
    void ioctl(const std::vector<std::string>& words);
    void read(const std::vector<std::string>& words);
    void write(const std::vector<std::string>& words);
    void mmio(const std::vector<std::string>& words);
    void irq(const std::vector<std::string>& words);
    void cable(const std::vector<std::string>& words);
    void log();
    void dump(const std::vector<std::string>& words);

    int descriptor(const std::string& word) const;
    void failure(const std::string& why);
    void result(long value);
    void system_result(long value);
    void bytes_out(const unsigned char* data, size_t count);

    sim::Board& board_;
    std::ostream& out_;
    const bool echo_;
    std::set<int> opened_;  // the descriptors of the console's opens, until closed
    int last_fd_ = -1;
    bool failed_ = false;
};

}  // namespace tools
