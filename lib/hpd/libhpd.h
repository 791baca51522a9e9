// The hot-plug monitor: the cable state of "/dev/hpd", read on demand or
// watched by a thread of its own that hands every state read to a callback.
#pragma once

#include <cstdint>

// Called on the watcher thread with the cable state: 0 none, else connected.
using HPDCallback = void (*)(int32_t state);

// 1 when "/dev/hpd" is open; an open device is closed first.
int32_t HPDOpen();
// 1 when closed cleanly or nothing was open; the device is closed either way.
int32_t HPDClose();
// The cable state: 0 none (also when the state cannot be read), else connected.
int32_t HPDGetCableStatus();
// Registers the callback, replacing any earlier one; a null one answers 0.
int32_t HPDSetCallback(HPDCallback callback);
// Starts the watcher; needs an open device and a callback.
int32_t HPDStart();
// Stops the watcher and returns once its thread has ended.
int32_t HPDStop();
// The watcher thread's body; the argument is not used.
void* HPDThread(void* arg);
