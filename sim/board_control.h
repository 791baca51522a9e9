// The board driven from outside while a program runs (HDMI_SIM_CONTROL):
// commands read from a file or a FIFO, one a line, each carried out on a
// thread of its own as a person at the board would act:
//   cable 0|1    unplug or plug the cable
//   sink FILE    another display: the cable is unplugged, the display's EDID
//                becomes the one in FILE (a regular file, binary or hex
//                text), and the cable is plugged again
//   wait MS      nothing happens for MS milliseconds
// Blank lines and '#' comments are skipped. A line that is none of these is
// named on standard error (standard output is the program's) and skipped.
//
// The file is read to its end: a regular file's, a FIFO's when its last
// writer closes it. When the run ends, what has been written by then is
// still carried out, its waits cut short, so that a command written before
// the program ended is in the board's dump.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <thread>

namespace sim {

class Board;

class BoardControl {
public:
    // Opens path (without waiting for a FIFO's writer) and starts reading;
    // throws ConfigError when it cannot be opened.
    BoardControl(Board& board, const std::string& path);
    // finish(), then closes the file.
    ~BoardControl();
    BoardControl(const BoardControl&) = delete;
    BoardControl& operator=(const BoardControl&) = delete;

    // Carries out what has been written and not yet carried out, waits cut
    // short, and returns once the thread has ended; again, at once.
    void finish();

private:
    void run();
    // Reads what is there: false at the end of the file or on an error.
    bool read_some(std::string& pending);
    // Carries out the complete lines of pending, leaving a partial last one.
    void carry_out_lines(std::string& pending);
    void carry_out(std::string_view line);
    void change_sink(const std::string& path);
    // Waits ms or until finish() is called.
    void pause(unsigned long ms);
    void report(const std::string& problem) const;
    // The same, naming the line being carried out.
    void report_line(const std::string& problem) const;

    Board& board_;
    const std::string path_;
    int fd_ = -1;
    int wake_ = -1;  // an eventfd, readable once finish() is called
    std::atomic<bool> finishing_{false};
    size_t line_number_ = 0;  // of the line being carried out
    bool overlong_ = false;   // the rest of a line too long to carry out is being dropped
    std::thread thread_;
};

}  // namespace sim
