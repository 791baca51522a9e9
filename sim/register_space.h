// The SoC's register space at its fixed kernel addresses, as a table of
// declared registers (register_map.h lists the board's).
//
// Each row gives a register's name, width, reset value and the bits a write
// cannot change (read-only) or clears with a 1 (write-1-to-clear); a model
// may add a hook on read or write. A declared register reads back what was
// last stored in it. An address nobody declared reads 0 and drops writes,
// and the access is logged, as is an access of the wrong width. After every
// change of a stored value one update function recomputes what other
// registers derive from (the interrupt status); as it reads stored values
// only, an access that changes none leaves nothing to recompute. Every driver access is recorded in order;
// board-side access (peek/poke: models, the console) is neither traced nor
// hooked, as a probe on the bus would not be. A watch sees the driver's
// writes to a register after they are stored.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct MmioAccess {
    uint32_t addr;
    uint8_t width;  // 8 or 32
    bool write;
    uint32_t value;

    bool operator==(const MmioAccess&) const = default;
};

// The stored values, as hooks and the update function see them: they run
// with the space locked and must reach it through this view only.
class RegisterView {
public:
    virtual uint32_t get(uint32_t addr) const = 0;
    virtual void set(uint32_t addr, uint32_t value) = 0;

protected:
    ~RegisterView() = default;
};

class RegisterSpace {
public:
    // A read hook gets the stored value and returns what the read answers.
    using ReadHook = std::function<uint32_t(uint32_t stored)>;
    // A write hook gets the value written and the stored value, and returns
    // the value the row's masks then apply to.
    using WriteHook = std::function<uint32_t(uint32_t written, uint32_t stored)>;
    // A watch gets the value stored before and after a driver write.
    using WriteWatch = std::function<void(uint32_t before, uint32_t after)>;
    using Update = std::function<void(RegisterView&)>;
    using Logger = std::function<void(std::string)>;

    struct Row {
        std::string name;
        uint32_t addr;
        uint8_t width;      // 8 or 32
        uint32_t reset = 0;
        uint32_t ro = 0;    // bits a write leaves as they are
        uint32_t w1c = 0;   // bits a written 1 clears and a written 0 keeps
        ReadHook read_hook{};
        WriteHook write_hook{};
        WriteWatch watch{};
    };

    RegisterSpace() = default;
    explicit RegisterSpace(const std::vector<Row>& rows);

    // Declares a register (again: replaces it) at its reset value.
    void declare(Row row);
    // Back to the space as declared, at power-on: every register at its
    // reset value and untouched, no hook, watch, update function or logger,
    // an empty trace, accesses traced. Cheaper than declaring the rows again.
    void reset();
    // Off: the driver's accesses are no longer traced (what the trace holds
    // stays), for a board whose trace nobody reads.
    void trace_accesses(bool on);

    uint8_t read8(uint32_t addr);
    void write8(uint32_t addr, uint8_t value);
    uint32_t read32(uint32_t addr);
    void write32(uint32_t addr, uint32_t value);

    uint32_t peek(uint32_t addr) const;
    void poke(uint32_t addr, uint32_t value);
    // Board-side: sets bits as the hardware does (a cause latching).
    void poke_bits(uint32_t addr, uint32_t bits);

    // Hooks run with the space locked: they must not call back into it.
    void on_read(uint32_t addr, ReadHook hook);
    void on_write(uint32_t addr, WriteHook hook);
    // Watches run outside the space's lock, so they may read the space.
    void watch_writes(uint32_t addr, WriteWatch watch);
    void on_update(Update update);
    // Where undeclared and wrong-width accesses are told (the kernel log).
    void set_logger(Logger logger);

    // The declared name of a register, or its address in hex.
    std::string name(uint32_t addr) const;

    std::vector<MmioAccess> trace() const;
    // Hands the trace over in `into` (what it held is dropped) and starts a
    // new one: a caller that reads the trace step by step copies nothing.
    void take_trace(std::vector<MmioAccess>& into);
    // Every register accessed by the driver or poked, with its stored value.
    std::map<uint32_t, uint32_t> values() const;
    void clear_trace();

private:
    struct State {
        Row row;
        uint32_t value;
        bool touched = false;
    };
    class LockedView;

    uint32_t read(uint32_t addr, uint8_t width);
    void write(uint32_t addr, uint8_t width, uint32_t value);
    State& row(uint32_t addr);
    // The row of a declared register, or null.
    State* find(uint32_t addr);
    const State* find(uint32_t addr) const;
    // The slot of addr's row in slots_, or the empty slot where it would go.
    size_t slot(uint32_t addr) const;
    void add_slot(uint16_t state);
    // What an access of state (null: undeclared) has to tell; empty when it
    // is well-formed.
    static std::string misuse(uint32_t addr, const State* state, uint8_t width, bool write);
    void update();
    void tell(const std::string& message) const;

    mutable std::mutex mutex_;
    // The rows in the order they were declared, looked up at every access
    // through an open-addressed table of their places (+1; 0: empty), kept at
    // most half full: an address's slot is found by one multiplication and,
    // rarely, a step or two, with no node to follow.
    std::vector<State> rows_;
    std::vector<uint16_t> slots_;
    unsigned slot_bits_ = 0;
    Update update_;
    Logger logger_;
    std::vector<MmioAccess> trace_;
    bool tracing_ = true;
};

}  // namespace sim
