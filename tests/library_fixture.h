// A booted simulated board for the user-side library, with "/dev/hdmi" seen
// through a spy that keeps each command's argument and can make the device
// refuse a command as it refuses a rejected value. The library's module state
// outlives a test, so the fixture closes what a test left open.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/phy_bus.h"

namespace test {

struct SentCommand {
    uint32_t cmd;
    std::vector<uint8_t> arg;  // what a write-direction command carried in
};

class LibraryTest : public ::testing::Test {
public:
    struct Spy {
        std::vector<SentCommand> sent;
        std::set<uint32_t> refused;
        int opens = 0;
    };

protected:
    explicit LibraryTest(sim::BoardConfig config = default_config());
    ~LibraryTest() override;

    static sim::BoardConfig default_config();
    static sim::BoardConfig with_fault(const std::string& name, std::optional<long> number = std::nullopt);

    sim::Board& board() { return *board_; }
    sim::PhyBus& phy() { return board_->phy_bus(); }

    // The commands "/dev/hdmi" answered, in order.
    std::vector<uint32_t> commands() const;
    size_t count(uint32_t cmd) const;
    // What the library sent, in order, arguments included.
    const std::vector<SentCommand>& sent() const { return spy_->sent; }
    // The argument of the n-th (from 0) sending of cmd, as a record.
    template <typename T>
    T argument(uint32_t cmd, size_t n = 0) const
    {
        T value{};
        const std::vector<uint8_t>& bytes = argument_bytes(cmd, n);
        EXPECT_EQ(bytes.size(), sizeof(T));
        std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof(T)));
        return value;
    }
    // From now on the device answers cmd with -EFAULT without running it.
    void refuse(uint32_t cmd) { spy_->refused.insert(cmd); }
    // How many times "/dev/hdmi" was opened.
    int opens() const { return spy_->opens; }

    // What f printed on standard output.
    static std::string stdout_of(const std::function<void()>& f);
    static std::string stderr_of(const std::function<void()>& f);

private:
    const std::vector<uint8_t>& argument_bytes(uint32_t cmd, size_t n) const;

    std::unique_ptr<sim::Board> board_;
    std::shared_ptr<Spy> spy_;
};

// Bytes from hexadecimal text: "85 88 00".
std::vector<uint8_t> bytes_of(const std::string& hex);

}  // namespace test
