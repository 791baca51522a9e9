// The SoC's register space at its fixed kernel addresses.
//
// Registers read back what was last written (0 before any write) unless a
// model installs a hook: a read hook answers in place of the stored value, a
// write hook decides what is stored. Every driver access is recorded in order;
// board-side access (peek/poke: models, the console) is neither traced nor
// hooked, as a probe on the bus would not be.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace sim {

struct MmioAccess {
    uint32_t addr;
    uint8_t width;  // 8 or 32
    bool write;
    uint32_t value;

    bool operator==(const MmioAccess&) const = default;
};

class RegisterSpace {
public:
    // A read hook gets the stored value and returns what the read answers.
    using ReadHook = std::function<uint32_t(uint32_t stored)>;
    // A write hook gets the value written and the stored value, and returns
    // what is stored.
    using WriteHook = std::function<uint32_t(uint32_t written, uint32_t stored)>;

    uint8_t read8(uint32_t addr);
    void write8(uint32_t addr, uint8_t value);
    uint32_t read32(uint32_t addr);
    void write32(uint32_t addr, uint32_t value);

    uint32_t peek(uint32_t addr) const;
    void poke(uint32_t addr, uint32_t value);

    // Hooks run with the space locked: they must not call back into it.
    void on_read(uint32_t addr, ReadHook hook);
    void on_write(uint32_t addr, WriteHook hook);

    std::vector<MmioAccess> trace() const;
    // Every register ever accessed by the driver or poked, with its stored value.
    std::map<uint32_t, uint32_t> values() const;
    void clear_trace();

private:
    uint32_t read(uint32_t addr, uint8_t width);
    void write(uint32_t addr, uint8_t width, uint32_t value);

    mutable std::mutex mutex_;
    std::map<uint32_t, uint32_t> values_;
    std::map<uint32_t, ReadHook> read_hooks_;
    std::map<uint32_t, WriteHook> write_hooks_;
    std::vector<MmioAccess> trace_;
};

}  // namespace sim
