#include "register_space.h"

namespace sim {

uint32_t RegisterSpace::read(uint32_t addr, uint8_t width)
{
    std::lock_guard lock(mutex_);
    uint32_t& stored = values_[addr];
    uint32_t value = stored;
    if (auto hook = read_hooks_.find(addr); hook != read_hooks_.end())
        value = hook->second(stored);
    if (width == 8)
        value &= 0xFF;
    trace_.push_back({addr, width, false, value});
    return value;
}

void RegisterSpace::write(uint32_t addr, uint8_t width, uint32_t value)
{
    std::lock_guard lock(mutex_);
    uint32_t& stored = values_[addr];
    trace_.push_back({addr, width, true, value});
    if (auto hook = write_hooks_.find(addr); hook != write_hooks_.end())
        stored = hook->second(value, stored);
    else
        stored = value;
}

uint8_t RegisterSpace::read8(uint32_t addr) { return static_cast<uint8_t>(read(addr, 8)); }

void RegisterSpace::write8(uint32_t addr, uint8_t value) { write(addr, 8, value); }

uint32_t RegisterSpace::read32(uint32_t addr) { return read(addr, 32); }

void RegisterSpace::write32(uint32_t addr, uint32_t value) { write(addr, 32, value); }

uint32_t RegisterSpace::peek(uint32_t addr) const
{
    std::lock_guard lock(mutex_);
    auto it = values_.find(addr);
    return it == values_.end() ? 0 : it->second;
}

void RegisterSpace::poke(uint32_t addr, uint32_t value)
{
    std::lock_guard lock(mutex_);
    values_[addr] = value;
}

void RegisterSpace::on_read(uint32_t addr, ReadHook hook)
{
    std::lock_guard lock(mutex_);
    read_hooks_[addr] = std::move(hook);
}

void RegisterSpace::on_write(uint32_t addr, WriteHook hook)
{
    std::lock_guard lock(mutex_);
    write_hooks_[addr] = std::move(hook);
}

std::vector<MmioAccess> RegisterSpace::trace() const
{
    std::lock_guard lock(mutex_);
    return trace_;
}

std::map<uint32_t, uint32_t> RegisterSpace::values() const
{
    std::lock_guard lock(mutex_);
    return values_;
}

void RegisterSpace::clear_trace()
{
    std::lock_guard lock(mutex_);
    trace_.clear();
}

}  // namespace sim
