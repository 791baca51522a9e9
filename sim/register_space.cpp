/*
 * Stores the declared registers and applies their rules to each access. A driver access goes
 * through read() or write(), which find the row, run its hook, apply the masks and record the
 * trace under mutex_; a write that changes the value also runs the update function. Log messages
 * and watches wait until the lock is released, since they may call back into the space. The
 * private find(), row(), slot(), add_slot() and update() expect the caller to hold the mutex
 * already.
 */
#include "register_space.h"

#include <cstdio>
#include <utility>

namespace sim {
namespace {

// Shifting a 32-bit value by 32 is undefined, hence the separate case; width 8 gives (1 << 8) - 1
// = 0xFF.
uint32_t width_mask(uint8_t width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u; }

std::string hex(uint32_t addr)
{
    // "0x", eight digits and the terminating null make 11.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08x", addr);
    return text;
}

}  // namespace

// Reaches the rows without locking, because it is created while mutex_ is held and a second lock
// would deadlock. A set() does not run the update function, so that function can store derived
// values without calling itself again.
class RegisterSpace::LockedView : public RegisterView {
public:
    explicit LockedView(RegisterSpace& space) : space_(space) {}

    uint32_t get(uint32_t addr) const override
    {
        const State* state = space_.find(addr);
        return state == nullptr ? 0 : state->value;
    }
    void set(uint32_t addr, uint32_t value) override
    {
        if (State* state = space_.find(addr))
            state->value = value & width_mask(state->row.width);
    }

private:
    RegisterSpace& space_;
};

RegisterSpace::RegisterSpace(const std::vector<Row>& rows)
{
    for (const Row& row : rows)
        declare(row);
}

void RegisterSpace::declare(Row row)
{
    std::lock_guard lock(mutex_);
    uint32_t reset = row.reset & width_mask(row.width);
    // The address is the same, so the row is replaced in its place and its slot stays valid.
    if (State* declared = find(row.addr)) {
        *declared = State{std::move(row), reset};
        return;
    }
    rows_.push_back(State{std::move(row), reset});
    // The 9th row takes a table of 16 slots to 32. Slots depend on slot_bits_, so the rows are all
    // placed again. Some slots must stay empty, or the search in slot() would not end for an
    // undeclared address.
    if (rows_.size() * 2 > slots_.size()) {
        slot_bits_ = slot_bits_ == 0 ? 4 : slot_bits_ + 1;
        slots_.assign(size_t{1} << slot_bits_, 0);
        for (size_t i = 0; i < rows_.size(); ++i)
            add_slot(static_cast<uint16_t>(i + 1));
    } else {
        add_slot(static_cast<uint16_t>(rows_.size()));
    }
}

size_t RegisterSpace::slot(uint32_t addr) const
{
    const size_t mask = slots_.size() - 1;
    // The top slot_bits_ bits of the 32-bit product are the index: with 16 slots the shift is 28.
    // The table must not be empty here, which find() checks and declare() ensures.
    size_t at = (addr * 0x9E3779B1u) >> (32 - slot_bits_);  // Fibonacci hashing
    while (slots_[at] != 0 && rows_[slots_[at] - 1].row.addr != addr)
        at = (at + 1) & mask;
    return at;
}

void RegisterSpace::add_slot(uint16_t state)
{
    // A slot holds the row's place plus 1 in 16 bits, with 0 for empty, so 65535 rows is the
    // limit.
    if (rows_.size() > 0xFFFF) {
        std::fprintf(stderr, "simulated board: more registers than a register space holds\n");
        std::abort();
    }
    slots_[slot(rows_[state - 1].row.addr)] = state;
}

void RegisterSpace::reset()
{
    std::lock_guard lock(mutex_);
    for (State& state : rows_) {
        Row& row = state.row;
        row.read_hook = nullptr;
        row.write_hook = nullptr;
        row.watch = nullptr;
        state.value = row.reset & width_mask(row.width);
        state.touched = false;
    }
    update_ = nullptr;
    logger_ = nullptr;
    trace_.clear();
    tracing_ = true;
}

void RegisterSpace::trace_accesses(bool on)
{
    std::lock_guard lock(mutex_);
    tracing_ = on;
}

const RegisterSpace::State* RegisterSpace::find(uint32_t addr) const
{
    if (slots_.empty())
        return nullptr;
    const uint16_t state = slots_[slot(addr)];
    return state == 0 ? nullptr : &rows_[state - 1];
}

RegisterSpace::State* RegisterSpace::find(uint32_t addr)
{
    return const_cast<State*>(std::as_const(*this).find(addr));
}

std::string RegisterSpace::misuse(uint32_t addr, const State* state, uint8_t width, bool write)
{
    const char* op = write ? "write" : "read";
    if (state == nullptr)
        return "simulated board: " + std::to_string(width) + "-bit " + op + " of " + hex(addr) +
               ", where no register is";
    if (state->row.width != width)
        return "simulated board: " + std::to_string(width) + "-bit " + op + " of the " +
               std::to_string(state->row.width) + "-bit register " + state->row.name;
    return {};
}

uint32_t RegisterSpace::read(uint32_t addr, uint8_t width)
{
    // Filled under the lock but told after it, as tell() locks the same mutex.
    std::string message;
    uint32_t value = 0;
    {
        std::lock_guard lock(mutex_);
        State* state = find(addr);
        // A wrong width is reported and the access still carried out: an 8-bit read of a 32-bit
        // register answers its low byte.
        if (state == nullptr || state->row.width != width)
            message = misuse(addr, state, width, false);
        if (state != nullptr) {
            state->touched = true;
            value = state->row.read_hook ? state->row.read_hook(state->value) : state->value;
        }
        value &= width_mask(width);
        if (tracing_)
            trace_.push_back({addr, width, false, value});
    }
    tell(message);
    return value;
}

void RegisterSpace::write(uint32_t addr, uint8_t width, uint32_t value)
{
    std::string message;
    // A copy, so that it can be called once the lock is released, whatever watch_writes() installs
    // meanwhile.
    WriteWatch watch;
    uint32_t before = 0, after = 0;
    {
        std::lock_guard lock(mutex_);
        State* state = find(addr);
        if (state == nullptr || state->row.width != width)
            message = misuse(addr, state, width, true);
        // The trace gets the value as the driver wrote it, before the hook and the masks.
        if (tracing_)
            trace_.push_back({addr, width, true, value});
        if (state != nullptr) {
            const Row& row = state->row;
            state->touched = true;
            before = state->value;
            uint32_t incoming = row.write_hook ? row.write_hook(value, state->value) : value;
            // Read-only bits stay, w1c bits stay where a 0 comes in, and the others take the
            // incoming value. Stored 0x0F with ro 0x01 and w1c 0x02, incoming 0x02: kept is 0x01,
            // taken is 0, so 0x01 is stored.
            uint32_t kept = state->value & (row.ro | (row.w1c & ~incoming));
            uint32_t taken = incoming & ~(row.ro | row.w1c);
            state->value = (kept | taken) & width_mask(row.width);
            after = state->value;
            if (row.watch)
                watch = row.watch;
            if (after != before)
                update();
        }
    }
    tell(message);
    // Called even when the write left the value unchanged, so a watch has to compare before and
    // after itself.
    if (watch)
        watch(before, after);
}

uint8_t RegisterSpace::read8(uint32_t addr) { return static_cast<uint8_t>(read(addr, 8)); }

void RegisterSpace::write8(uint32_t addr, uint8_t value) { write(addr, 8, value); }

uint32_t RegisterSpace::read32(uint32_t addr) { return read(addr, 32); }

void RegisterSpace::write32(uint32_t addr, uint32_t value) { write(addr, 32, value); }

uint32_t RegisterSpace::peek(uint32_t addr) const
{
    std::lock_guard lock(mutex_);
    const State* state = find(addr);
    return state == nullptr ? 0 : state->value;
}

void RegisterSpace::poke(uint32_t addr, uint32_t value)
{
    bool declared = false;
    {
        std::lock_guard lock(mutex_);
        if (State* state = find(addr)) {
            declared = true;
            state->touched = true;
            state->value = value & width_mask(state->row.width);
            update();
        }
    }
    if (!declared)
        tell("simulated board: board-side write of " + hex(addr) + ", where no register is");
}

void RegisterSpace::poke_bits(uint32_t addr, uint32_t bits)
{
    std::lock_guard lock(mutex_);
    LockedView view(*this);
    // The read and the store share one lock, so a driver write cannot fall between them and be
    // undone.
    view.set(addr, view.get(addr) | bits);
    update();
}

void RegisterSpace::on_read(uint32_t addr, ReadHook hook)
{
    std::lock_guard lock(mutex_);
    row(addr).row.read_hook = std::move(hook);
}

void RegisterSpace::on_write(uint32_t addr, WriteHook hook)
{
    std::lock_guard lock(mutex_);
    row(addr).row.write_hook = std::move(hook);
}

void RegisterSpace::watch_writes(uint32_t addr, WriteWatch watch)
{
    std::lock_guard lock(mutex_);
    row(addr).row.watch = std::move(watch);
}

RegisterSpace::State& RegisterSpace::row(uint32_t addr)
{
    State* state = find(addr);
    if (state == nullptr) {
        std::fprintf(stderr, "simulated board: a hook on %s, where no register is declared\n", hex(addr).c_str());
        std::abort();
    }
    return *state;
}

void RegisterSpace::on_update(Update update)
{
    std::lock_guard lock(mutex_);
    update_ = std::move(update);
    // Run at once, so that derived registers match the stored values from now on.
    this->update();
}

void RegisterSpace::set_logger(Logger logger)
{
    std::lock_guard lock(mutex_);
    logger_ = std::move(logger);
}

void RegisterSpace::update()
{
    if (update_) {
        LockedView view(*this);
        update_(view);
    }
}

void RegisterSpace::tell(const std::string& message) const
{
    if (message.empty())
        return;
    Logger logger;
    {
        std::lock_guard lock(mutex_);
        // Copied so that the logger runs with the space unlocked.
        logger = logger_;
    }
    if (logger)
        logger(message);
}

std::string RegisterSpace::name(uint32_t addr) const
{
    std::lock_guard lock(mutex_);
    const State* state = find(addr);
    return state == nullptr ? hex(addr) : state->row.name;
}

std::vector<MmioAccess> RegisterSpace::trace() const
{
    std::lock_guard lock(mutex_);
    return trace_;
}

std::map<uint32_t, uint32_t> RegisterSpace::values() const
{
    std::lock_guard lock(mutex_);
    std::map<uint32_t, uint32_t> values;
    for (const State& state : rows_)
        if (state.touched)
            values[state.row.addr] = state.value;
    return values;
}

void RegisterSpace::take_trace(std::vector<MmioAccess>& into)
{
    into.clear();
    std::lock_guard lock(mutex_);
    // The caller's emptied vector becomes the new trace and brings its capacity along, so repeated
    // calls with one vector reuse the same buffers.
    trace_.swap(into);
}

void RegisterSpace::clear_trace()
{
    std::lock_guard lock(mutex_);
    trace_.clear();
}

}  // namespace sim
