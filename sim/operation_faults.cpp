/*
 * Numbers the platform operations of each kind from 1 and fails those whose number was asked for.
 * operation_fails passes an operation to the current board's OperationFaults, whose counters and
 * failure sets are both indexed by the enum's value.
 */
#include "operation_faults.h"

#include "board.h"

namespace sim {
namespace {

size_t index(Operation operation) { return static_cast<size_t>(operation); }

}  // namespace

// The position of the name becomes the enum value, so kOperationNames must keep the order of
// Operation.
std::optional<Operation> operation_named(std::string_view name)
{
    for (size_t i = 0; i < kOperationNames.size(); ++i)
        if (kOperationNames[i] == name)
            return static_cast<Operation>(i);
    return std::nullopt;
}

std::optional<Operation> open_of(std::string_view path)
{
    if (path == "/dev/hdmi")
        return Operation::open_hdmi;
    if (path == "/dev/hpd")
        return Operation::open_hpd;
    if (path == "/dev/i2c-ddc")
        return Operation::open_ddc;
    if (path == "/dev/i2c-3")
        return Operation::open_i2c3;
    if (path == "/dev/fb0")
        return Operation::open_fb;
    return std::nullopt;
}

OperationFaults::OperationFaults(const FailNth& fail_nth)
{
    // A name that matches no kind is skipped without an error.
    for (const auto& [name, ns] : fail_nth)
        if (auto operation = operation_named(name))
            fail_at_[index(*operation)] = ns;
}

bool OperationFaults::fails(Operation operation)
{
    if (!armed_)
        return false;
    // The atomic increment gives concurrent callers different numbers; with 3 in the set, the
    // third call fails and the fourth succeeds.
    unsigned long n = ++counts_[index(operation)];
    const auto& fail_at = fail_at_[index(operation)];
    return !fail_at.empty() && fail_at.count(n) != 0;
}

std::map<std::string, unsigned long> OperationFaults::counts() const
{
    std::map<std::string, unsigned long> counts;
    // Kinds that never occurred are listed too, with 0.
    for (size_t i = 0; i < kOperationNames.size(); ++i)
        counts[std::string(kOperationNames[i])] = counts_[i].load();
    return counts;
}

bool operation_fails(Operation operation)
{
    Board* board = Board::current_if_any();
    return board != nullptr && board->operation_faults().fails(operation);
}

}  // namespace sim
