#include "sweep_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "sim/board.h"

namespace edidinfo {
namespace {

using Clock = std::chrono::steady_clock;

// Both the poll timeout and the shortest gap between two progress updates.
constexpr auto kProgressInterval = std::chrono::milliseconds(200);
constexpr size_t kReadChunk = 65536;

// An atomic built on a lock could keep that lock in each process's private memory, where it would
// not exclude the other processes.
static_assert(std::atomic<size_t>::is_always_lock_free, "the workers share counters through memory");

// Set by SIGINT while a sweep runs: a word, which every target (ARMv6 too)
// stores without a lock.
std::atomic<int32_t> g_interrupted{0};
static_assert(std::atomic<int32_t>::is_always_lock_free, "the interrupt flag is set by a signal handler");

void OnInterrupt(int) { g_interrupted = 1; }

// SIGINT stops the sweep for as long as it runs: the handler only sets the
// flag, and the wait for the workers (a poll, never restarted) sees it at
// once. The handler the program had comes back after.
class InterruptStops {
public:
    InterruptStops()
    {
        g_interrupted = 0;
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previous_);
    }
    ~InterruptStops() { sigaction(SIGINT, &previous_, nullptr); }
    InterruptStops(const InterruptStops&) = delete;
    InterruptStops& operator=(const InterruptStops&) = delete;

private:
    struct sigaction previous_ {};
};

// Shared by the workers and the pool, in memory mapped before the workers
// are forked: the next file to take, then the file each worker has in hand.
struct SharedCounters {
    // May end beyond the number of files, as each worker adds one more to learn that none is left:
    // 10 files and 4 workers that all finish leave it at 14.
    std::atomic<size_t>* next;
    // The number of files stands for "none taken yet".
    std::atomic<size_t>* inHand;  // one per worker
};

struct Worker {
    pid_t pid = -1;
    int fd = -1;  // read end of the worker's result pipe
    // The start of a line whose newline has not been read yet.
    std::string pending;
};

SweepResult Unswept(const std::string& path, std::string why)
{
    SweepResult result;
    result.path = path;
    result.error = std::move(why);
    return result;
}

// A pipe may accept only part of the text, hence the loop. On failure the non-zero exit status is
// what tells the parent.
void WriteAll(int fd, const std::string& text)
{
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(3);
        done += static_cast<size_t>(n);
    }
}

// The worker's life: files one at a time until none is left, a line
// "INDEX JSON" per result. What the library prints is not the sweep's output.
[[noreturn]] void WorkerMain(const std::vector<std::string>& files, SweepChoice choice, const sim::BoardConfig& base,
                             SharedCounters shared,
                             size_t slot, int out)
{
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0)
        _exit(3);
    close(null);
    std::unique_ptr<sim::Board> board;  // one for the worker's life, rebooted for each EDID
    for (;;) {
        const size_t i = shared.next->fetch_add(1);
        if (i >= files.size())
            break;
        shared.inHand[slot] = i;
        SweepResult result;
        try {
            result = SweepEDID(files[i], base, board, choice);
        } catch (const std::exception& error) {
            result = Unswept(files[i], error.what());
        }
        fflush(stdout);
        WriteAll(out, std::to_string(i) + " " + nlohmann::json(result).dump() + "\n");
    }
    fflush(stdout);
    _exit(0);
}

class Pool {
public:
    Pool(const std::vector<std::string>& files, const SweepOptions& options,
         const std::function<void(const SweepResult&)>& emit)
        : files_(files), options_(options), emit_(emit), results_(files.size()), workers_(options.jobs)
    {
        // One counter for the next file, then one per worker: 4 jobs make 5 counters.
        const size_t count = 1 + options.jobs;
        bytes_ = sizeof(std::atomic<size_t>) * count;
        void* memory = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::runtime_error(std::string("cannot share memory with the workers: ") + strerror(errno));
        auto* counters = static_cast<std::atomic<size_t>*>(memory);
        for (size_t k = 0; k < count; ++k)
            new (&counters[k]) std::atomic<size_t>(0);
        shared_ = {counters, counters + 1};
    }
    ~Pool() { munmap(shared_.next, bytes_); }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Answers false when SIGINT stopped it: the workers are ended, and only
    // the results before the first one missing have been handed out.
    bool run()
    {
        started_ = Clock::now();
        for (size_t w = 0; w < workers_.size(); ++w)
            spawn(w);
        while (live() > 0 && !g_interrupted) {
            std::vector<pollfd> fds;
            std::vector<size_t> which;
            for (size_t w = 0; w < workers_.size(); ++w) {
                if (workers_[w].fd >= 0) {
                    fds.push_back({workers_[w].fd, POLLIN, 0});
                    which.push_back(w);
                }
            }
            if (poll(fds.data(), fds.size(), static_cast<int>(kProgressInterval.count())) < 0 && errno != EINTR)
                throw std::runtime_error(std::string("poll: ") + strerror(errno));
            for (size_t k = 0; k < fds.size(); ++k)
                if (fds[k].revents != 0)
                    drain(which[k]);
            show_progress(false);
        }
        if (g_interrupted) {
            stop();
            show_progress(true);
            return false;
        }
        // A worker that ended between taking a file and saying so leaves it unswept.
        for (size_t i = emitted_; i < files_.size(); ++i)
            if (!results_[i])
                store(i, Unswept(files_[i], "the worker that took it ended"));
        show_progress(true);
        return true;
    }

private:
    void stop()
    {
        for (Worker& worker : workers_) {
            if (worker.fd < 0)
                continue;
            kill(worker.pid, SIGKILL);
            close(worker.fd);
            worker.fd = -1;
            while (waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }

    size_t live() const
    {
        size_t count = 0;
        for (const Worker& w : workers_)
            count += w.fd >= 0 ? 1 : 0;
        return count;
    }

    void spawn(size_t slot)
    {
        if (shared_.next->load() >= files_.size())
            return;
        shared_.inHand[slot] = files_.size();
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error(std::string("pipe: ") + strerror(errno));
        fflush(stdout);
        fflush(stderr);
        const pid_t pid = fork();
        if (pid < 0)
            throw std::runtime_error(std::string("fork: ") + strerror(errno));
        if (pid == 0) {
            // The terminal's SIGINT reaches the whole group: the pool stops the workers.
            signal(SIGINT, SIG_IGN);
            close(fds[0]);
            for (const Worker& w : workers_)
                if (w.fd >= 0)
                    close(w.fd);
            WorkerMain(files_, options_.choice, options_.base, shared_, slot, fds[1]);
        }
        close(fds[1]);
        workers_[slot] = {pid, fds[0], {}};
    }

    void drain(size_t slot)
    {
        Worker& worker = workers_[slot];
        char chunk[kReadChunk];
        // One read per wake-up: poll promised that this one will not block, but a second might.
        const ssize_t n = read(worker.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            return;
        if (n > 0) {
            worker.pending.append(chunk, static_cast<size_t>(n));
            size_t start = 0;
            for (size_t end; (end = worker.pending.find('\n', start)) != std::string::npos; start = end + 1)
                take(worker.pending.substr(start, end - start));
            worker.pending.erase(0, start);
            return;
        }
        close(worker.fd);
        // Cleared before finish, which may put a new worker and its pipe in this slot.
        worker.fd = -1;
        finish(slot);
    }

    // A worker's pipe has closed: it is done, or it died on the file in hand.
    void finish(size_t slot)
    {
        int status = 0;
        while (waitpid(workers_[slot].pid, &status, 0) < 0 && errno == EINTR) {
        }
        const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        const size_t i = shared_.inHand[slot].load();
        if (!clean && i < files_.size() && !results_[i])
            store(i, Unswept(files_[i], WIFSIGNALED(status)
                                            ? "the EDID path died of signal " + std::to_string(WTERMSIG(status))
                                            : "the EDID path exited with status " + std::to_string(WEXITSTATUS(status))));
        if (!clean && !g_interrupted)
            spawn(slot);
    }

    void take(const std::string& line)
    {
        const size_t blank = line.find(' ');
        const size_t i = std::stoul(line.substr(0, blank));
        store(i, nlohmann::json::parse(line.substr(blank + 1)).get<SweepResult>());
    }

    // Emits the unbroken run of results from emitted_ on. If 2 arrives first it waits; 0 is
    // emitted on arrival, and 1 then releases both 1 and 2. Emitted slots are emptied to free
    // their memory.
    void store(size_t i, SweepResult result)
    {
        results_.at(i) = std::move(result);
        for (; emitted_ < results_.size() && results_[emitted_]; ++emitted_) {
            emit_(*results_[emitted_]);
            results_[emitted_].reset();
        }
        ++done_;
    }

    void show_progress(bool last)
    {
        if (!options_.progress)
            return;
        const auto now = Clock::now();
        if (!last && now - shown_ < kProgressInterval)
            return;
        shown_ = now;
        const double seconds = std::chrono::duration<double>(now - started_).count();
        if (last) {
            // Returns to the start of the line and erases it, so that later output does not follow
            // stale progress text.
            fprintf(stderr, "\r\033[K");
            return;
        }
        fprintf(stderr, "\r\033[Kswept %zu of %zu EDIDs, %.0f a second", done_, files_.size(),
                seconds > 0 ? static_cast<double>(done_) / seconds : 0.0);
        fflush(stderr);
    }

    const std::vector<std::string>& files_;
    const SweepOptions& options_;
    const std::function<void(const SweepResult&)>& emit_;
    std::vector<std::optional<SweepResult>> results_;
    std::vector<Worker> workers_;
    SharedCounters shared_{};
    size_t bytes_ = 0;
    size_t emitted_ = 0;
    // Counts results as they are stored, so it can run ahead of emitted_.
    size_t done_ = 0;
    Clock::time_point started_, shown_;
};

}  // namespace

bool RunSweep(const std::vector<std::string>& files, const SweepOptions& options,
              const std::function<void(const SweepResult&)>& emit)
{
    if (files.empty())
        return true;
    const InterruptStops interrupt;
    Pool pool(files, options, emit);
    return pool.run();
}

}  // namespace edidinfo
