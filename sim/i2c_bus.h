// An I2C bus with targets on it, driven a message at a time by an adapter.
//
// A target sees what a device on the wire sees: a start (or repeated
// start) addressed to it with the direction, each byte written to it, each
// byte read from it, and every stop condition on the bus. It acknowledges
// its address and the bytes written to it, or not.
//
// Simplified: one master, no clock stretching or arbitration; 7-bit
// addresses only.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <span>

namespace sim {

class I2cTarget {
public:
    virtual ~I2cTarget() = default;

    // A start addressed to this target: false leaves the address unacknowledged.
    virtual bool start(bool read) = 0;
    // A byte the master wrote: false leaves it unacknowledged.
    virtual bool write_byte(uint8_t byte) = 0;
    virtual uint8_t read_byte() = 0;
    // A stop condition, seen by every target on the bus.
    virtual void stop() = 0;

    // The bytes of one message at once, as the bus clocks them a byte at a
    // time: a target may serve them faster than byte by byte, never
    // otherwise than it would byte by byte.
    virtual void read_bytes(std::span<uint8_t> bytes);
    // How many were acknowledged: the byte after them was not, and ended
    // the message.
    virtual size_t write_bytes(std::span<const uint8_t> bytes);
};

struct I2cMessage {
    uint16_t addr;
    bool read;
    uint8_t* data;
    size_t length;
};

class I2cBus {
public:
    // Called as each message begins, before its target sees the start.
    using Monitor = std::function<void(const I2cMessage&)>;
    // Asked once per transfer: true leaves its first address unacknowledged
    // (an injected fault).
    using Refusal = std::function<bool()>;

    void attach(uint16_t addr, I2cTarget& target);
    void set_monitor(Monitor monitor);
    void set_refusal(Refusal refusal);

    // Runs the messages back to back, joined by repeated starts; ends with
    // a stop unless `hold` is set and every message went through (a failed
    // transfer always ends with a stop). Answers 0, or the errno of the
    // failure: ENXIO when no target acknowledges a message's address, EIO
    // when a written byte is not acknowledged.
    int transfer(std::span<I2cMessage> messages, bool hold = false);
    // A stop condition on its own, ending a transfer that was held.
    void stop();
    // Runs change with no transfer running, as a device on the bus is
    // replaced by another between two of them.
    void between_transfers(const std::function<void()>& change);

private:
    // One message; `refused`: its address goes unacknowledged whoever is there.
    int run(I2cMessage& message, bool refused);
    void stop_locked();

    std::mutex mutex_;  // one transfer at a time
    std::map<uint16_t, I2cTarget*> targets_;
    Monitor monitor_;
    Refusal refusal_;
};

}  // namespace sim
