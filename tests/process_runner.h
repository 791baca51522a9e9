// Runs a program of the build as a process with a board from the
// environment, for end-to-end tests: its standard output and error, its exit
// status, and signals sent while it runs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace test {

struct ProcessResult {
    int exit_status = -1;  // -1 when it did not exit normally
    int signal = 0;        // the signal that ended it, 0 when it exited
    std::string out;
    std::string err;
};

class Process {
public:
    // Starts program (a program of the build; run through the build's
    // emulator in a cross build) with args and the environment's HDMI_SIM_* variables
    // replaced by env (variables not named there are removed).
    Process(const std::string& program, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& env);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Reads standard output until it holds text (as many times as given);
    // false when the process ended or the timeout passed first.
    bool wait_for_output(const std::string& text, std::chrono::milliseconds timeout, size_t times = 1);
    // Reads both streams until the process closes them; false when the
    // timeout passed first.
    bool wait_for_end(std::chrono::milliseconds timeout);
    void signal(int sig);
    // Waits for the end, collecting the rest of both streams.
    ProcessResult finish();

private:
    void pump(int timeout_ms);

    pid_t pid_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    ProcessResult result_;
};

// Runs to the end.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env);

}  // namespace test
