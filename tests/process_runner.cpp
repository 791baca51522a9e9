/*
 * Forks a child whose standard output and error go to two pipes and collects both in result_. The
 * waiting methods loop on pump, which appends what has arrived and sets a descriptor to -1 once
 * its stream has ended; they differ in what stops them. In the same way pid_ is -1 once the child
 * is reaped, so signal and the destructor leave a number the system may have reused alone. finish
 * drains the pipes before it reaps, since a child blocked on a full pipe would not exit.
 */
#include "process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace test {

Process::Process(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env)
{
    int out[2], err[2];
    // Close-on-exec, so that a program started meanwhile from another thread
    // does not hold this one's pipes open.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    // Dropping the inherited variables by prefix first keeps a setting of the shell that runs the
    // tests from configuring the child's board.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "HDMI_SIM_", 9) != 0)
            environment.emplace_back(*e);
    for (const auto& [name, value] : env)
        environment.push_back(name + "=" + value);

    // A launcher of several words becomes several arguments; with no words, program itself is
    // argv[0].
    std::vector<std::string> words;
    std::istringstream launcher(HDMI_PROGRAM_LAUNCHER);
    for (std::string word; launcher >> word;)
        words.push_back(word);
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    // The pointers lead into words and environment, so neither may change from here to execve.
    // Building them before fork leaves the child no memory to allocate.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        close(out[1]);
        close(err[1]);
        execve(argv[0], argv.data(), envp.data());
        // Reached when execve fails. _exit skips the exit handlers and stdio buffers copied from
        // the parent, which would otherwise run or be written twice.
        _exit(127);
    }
    // While the parent held a write end, read would not report the end of the stream.
    close(out[1]);
    close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
}

Process::~Process()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0)
        close(out_fd_);
    if (err_fd_ >= 0)
        close(err_fd_);
}

void Process::pump(int timeout_ms)
{
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (poll(fds, 2, timeout_ms) <= 0)
        return;
    char chunk[4096];
    for (int i = 0; i < 2; ++i) {
        // A hang-up sets revents too, so the read below gets 0 and the stream is closed.
        if (fds[i].revents == 0)
            continue;
        ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
        if (n > 0) {
            (i == 0 ? result_.out : result_.err).append(chunk, static_cast<size_t>(n));
        } else {
            close(fds[i].fd);
            (i == 0 ? out_fd_ : err_fd_) = -1;
        }
    }
}

bool Process::wait_for_output(const std::string& text, std::chrono::milliseconds timeout, size_t times)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    auto found = [&] {
        size_t count = 0;
        // Searching on from at + 1 counts overlapping matches: "aa" is found twice in "aaa".
        for (size_t at = result_.out.find(text); at != std::string::npos; at = result_.out.find(text, at + 1))
            ++count;
        return count >= times;
    };
    while (!found()) {
        if (out_fd_ < 0 || std::chrono::steady_clock::now() >= deadline)
            return false;
        pump(20);
    }
    return true;
}

bool Process::wait_for_end(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out_fd_ >= 0 || err_fd_ >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pump(static_cast<int>(left.count()));
    }
    return true;
}

void Process::signal(int sig)
{
    if (pid_ > 0)
        kill(pid_, sig);
}

ProcessResult Process::finish()
{
    // poll passes over a closed stream's -1.
    while (out_fd_ >= 0 || err_fd_ >= 0)
        pump(-1);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    result_.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result_;
}

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env)
{
    Process process(program, args, env);
    return process.finish();
}

}  // namespace test
