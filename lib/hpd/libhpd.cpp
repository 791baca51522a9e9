#include "libhpd.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/select.h>

#include <atomic>
#include <cstdio>

#include "lib/sys.h"

namespace {

constexpr const char* kHpdDevice = "/dev/hpd";
// The watcher looks at its flag at least this often, which bounds how long a
// stop waits.
constexpr long kWatchIntervalUs = 100000;

int fd = -1;
// Replaced by the controlling thread while the watcher reads it.
std::atomic<HPDCallback> _handler{nullptr};
std::atomic<int32_t> running{0};
pthread_t _pthread{};

}  // namespace

int32_t HPDOpen()
{
    if (fd >= 0)
        HPDClose();
    std::printf("opening %s...\n", kHpdDevice);
    fd = sys::open(kHpdDevice, O_RDONLY);
    if (fd < 0) {
        std::printf("Can't open %s!\n", kHpdDevice);
        return 0;
    }
    return 1;
}

int32_t HPDClose()
{
    if (fd < 0)
        return 1;
    // A watcher left running would wait on a closed descriptor, or on
    // whatever file is given its number next.
    if (running.load() != 0)
        HPDStop();
    std::puts("closing...");
    int result = sys::close(fd);
    fd = -1;
    if (result != 0) {
        std::puts("close() failed!");
        return 0;
    }
    return 1;
}

int32_t HPDGetCableStatus()
{
    int32_t state = 0;
    if (sys::read(fd, &state, sizeof state) != static_cast<ssize_t>(sizeof state))
        return 0;
    return state;
}

int32_t HPDSetCallback(HPDCallback callback)
{
    if (callback == nullptr)
        return 0;
    _handler.store(callback);
    return 1;
}

int32_t HPDStart()
{
    if (fd < 0) {
        std::puts("open device first!");
        return 0;
    }
    // A second watcher would overwrite the handle of the first, which then
    // could never be joined.
    if (_handler.load() == nullptr || running.load() != 0)
        return 0;
    running.store(1);
    if (pthread_create(&_pthread, nullptr, HPDThread, nullptr) != 0) {
        running.store(0);
        std::puts("pthread_create() failed!");
        return 0;
    }
    return 1;
}

int32_t HPDStop()
{
    if (fd < 0) {
        std::puts("open device first!");
        return 0;
    }
    if (_handler.load() == nullptr || running.load() == 0)
        return 0;
    running.store(0);
    if (pthread_join(_pthread, nullptr) != 0)
        std::puts("pthread_join() failed!");
    return 1;
}

void* HPDThread(void*)
{
    while (running.load() != 0) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval timeout{0, kWatchIntervalUs};
        int ready = sys::select(fd + 1, &readable, nullptr, nullptr, &timeout);
        if (ready == -1) {
            std::perror("select()");
            continue;
        }
        if (ready == 0)
            continue;
        int32_t state = HPDGetCableStatus();
        if (HPDCallback handler = _handler.load())
            handler(state);
    }
    return nullptr;
}
