/*
 * Runs I2C messages against the targets registered by address. One mutex is held for a whole
 * transfer, so two transfers never interleave and registrations change only between them. The
 * monitor, the refusal hook and the targets are called under that lock and must not call back into
 * the bus.
 */
#include "i2c_bus.h"

namespace sim {

void I2cTarget::read_bytes(std::span<uint8_t> bytes)
{
    for (uint8_t& byte : bytes)
        byte = read_byte();
}

size_t I2cTarget::write_bytes(std::span<const uint8_t> bytes)
{
    size_t acknowledged = 0;
    // The byte that is refused is not counted: when the third byte is refused the answer is 2, and
    // run() reports EIO because 2 is not the message's length.
    while (acknowledged < bytes.size() && write_byte(bytes[acknowledged]))
        ++acknowledged;
    return acknowledged;
}

void I2cBus::attach(uint16_t addr, I2cTarget& target)
{
    std::lock_guard lock(mutex_);
    targets_[addr] = &target;
}

void I2cBus::set_monitor(Monitor monitor)
{
    std::lock_guard lock(mutex_);
    monitor_ = std::move(monitor);
}

void I2cBus::set_refusal(Refusal refusal)
{
    std::lock_guard lock(mutex_);
    refusal_ = std::move(refusal);
}

int I2cBus::transfer(std::span<I2cMessage> messages, bool hold)
{
    std::lock_guard lock(mutex_);
    // Asked even when the span is empty, and applied to message 0 only, so a refused
    // write-then-read fails before its write reaches the target.
    bool refused = refusal_ && refusal_();
    int error = 0;
    for (size_t i = 0; i < messages.size() && error == 0; ++i)
        error = run(messages[i], refused && i == 0);
    if (error != 0 || !hold)
        stop_locked();
    return error;
}

int I2cBus::run(I2cMessage& message, bool refused)
{
    if (monitor_)
        monitor_(message);
    auto it = targets_.find(message.addr);
    if (refused || it == targets_.end() || !it->second->start(message.read))
        return ENXIO;
    I2cTarget& target = *it->second;
    if (message.read) {
        target.read_bytes({message.data, message.length});
        return 0;
    }
    return target.write_bytes({message.data, message.length}) == message.length ? 0 : EIO;
}

void I2cBus::stop()
{
    std::lock_guard lock(mutex_);
    stop_locked();
}

void I2cBus::between_transfers(const std::function<void()>& change)
{
    std::lock_guard lock(mutex_);
    change();
}

void I2cBus::stop_locked()
{
    for (auto& [addr, target] : targets_)
        target->stop();
}

}  // namespace sim
