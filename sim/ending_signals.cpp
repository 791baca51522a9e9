#include "ending_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

namespace sim {
namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT};

// The process's: never destroyed, as the thread reads it until the end.
struct Watch {
    int pipe[2] = {-1, -1};
    std::mutex running;  // held while before_end runs
    void (*before_end)() = nullptr;
};

Watch& watch()
{
    static Watch* const watch = new Watch;
    return *watch;
}

// Async-signal-safe: one write, errno kept for the code it interrupted.
void note_signal(int sig)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(sig);
    [[maybe_unused]] ssize_t written = write(watch().pipe[1], &number, 1);
    errno = saved;
}

[[noreturn]] void end_by(int sig)
{
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    // Not reached: the default action of each signal ends the process.
    _exit(128 + sig);
}

// A child of fork has no thread to read the pipe: it takes the signals'
// default actions back, as it would have had them without the board.
void default_actions_in_child()
{
    for (int sig : kEndingSignals) {
        struct sigaction current {};
        if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == note_signal)
            signal(sig, SIG_DFL);
    }
}

void watch_signals()
{
    unsigned char number = 0;
    ssize_t got;
    do {
        got = read(watch().pipe[0], &number, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1)
        return;
    {
        std::lock_guard lock(watch().running);
        if (watch().before_end != nullptr)
            watch().before_end();
        watch().before_end = nullptr;
    }
    end_by(number);
}

}  // namespace

void run_before_ending_signals(void (*before_end)())
{
    Watch& w = watch();
    {
        std::lock_guard lock(w.running);
        w.before_end = before_end;
    }
    static std::once_flag once;
    std::call_once(once, [&w] {
        // A handler never waits on a full pipe: one byte there is enough.
        if (pipe2(w.pipe, O_CLOEXEC) != 0 || fcntl(w.pipe[1], F_SETFL, O_NONBLOCK) != 0 ||
            pthread_atfork(nullptr, nullptr, default_actions_in_child) != 0)
            return;
        // The thread takes no signal of the program's: they go to the
        // program's own threads, as without the board.
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        std::thread(watch_signals).detach();
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        for (int sig : kEndingSignals) {
            struct sigaction current {};
            if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
                continue;
            struct sigaction action {};
            action.sa_handler = note_signal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            sigaction(sig, &action, nullptr);
        }
    });
}

void stop_running_before_ending_signals()
{
    std::lock_guard lock(watch().running);
    watch().before_end = nullptr;
}

}  // namespace sim
