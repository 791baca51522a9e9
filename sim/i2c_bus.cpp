#include "i2c_bus.h"

namespace sim {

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
    for (size_t i = 0; i < message.length; ++i) {
        if (message.read)
            message.data[i] = target.read_byte();
        else if (!target.write_byte(message.data[i]))
            return EIO;
    }
    return 0;
}

void I2cBus::stop()
{
    std::lock_guard lock(mutex_);
    stop_locked();
}

void I2cBus::stop_locked()
{
    for (auto& [addr, target] : targets_)
        target->stop();
}

}  // namespace sim
