// The simulated PHY bus "/dev/i2c-3" as i2c-dev presents it.
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <gmock/gmock.h>

#include <vector>

#include "driver_fixture.h"
#include "lib/sys.h"
#include "modules/hdmi/regs-hdmi.h"
#include "sim/phy_bus.h"

using sim::PhyBus;
using ::testing::ElementsAre;

namespace {

// Drives "/dev/i2c-3" through the sys:: calls and checks what the simulated PHY makes of each
// transfer. The fixture opens the bus once, and write_registers() and rdwr() send plain writes and
// combined transactions on that descriptor. Results are read back from three places: the
// transmitter's TX_PHY_STATUS register, the bus's list of writes, and the board's dump. Derived
// fixtures hand in a configuration with a fault set, to see the same bus misbehave.
class PhyBusTest : public test::DriverTest {
protected:
    explicit PhyBusTest(sim::BoardConfig config = test::test_config()) : DriverTest(std::move(config))
    {
        // The result is not asserted here, because the open is meant to fail under MissingBus.
        bus_ = sys::open("/dev/i2c-3", O_RDWR);
    }
    ~PhyBusTest() override
    {
        if (bus_ >= 0)
            sys::close(bus_);
    }

    // One write transfer to the PHY: offset, then the values.
    ssize_t write_registers(uint8_t offset, std::vector<uint8_t> values)
    {
        // values is the method's own copy, so the offset can go in front. The returned count
        // includes it: one value gives 2.
        values.insert(values.begin(), offset);
        // Selected again for each transfer, so an address chosen earlier on the descriptor has no
        // effect.
        EXPECT_EQ(sys::ioctl(bus_, I2C_SLAVE, uintptr_t{0x38}), 0);
        return sys::write(bus_, values.data(), values.size());
    }

    // 40 values from offset 0x01 fill registers 0x01 to 0x28, so last lands in 0x28. With the
    // offset byte a full write returns 41.
    ssize_t write_image(uint8_t last) { return write_registers(0x01, image(last)); }

    static std::vector<uint8_t> image(uint8_t last)
    {
        std::vector<uint8_t> values(40, 0x11);
        values.back() = last;
        return values;
    }

    uint8_t phy_status() { return regs().read8(TX_PHY_STATUS); }

    // Returns the number of messages carried out, or -1 with errno set.
    int rdwr(i2c_msg* msgs, uint32_t nmsgs)
    {
        i2c_rdwr_ioctl_data data{msgs, nmsgs};
        return sys::ioctl(bus_, I2C_RDWR, &data);
    }

    int bus_ = -1;
};

// Register 0x28 holding 0x80 is not enough by itself. The status needs the whole image written
// with that ending, and clearing 0x28 discards the image, so writing 0x80 back does not restore
// readiness.
TEST_F(PhyBusTest, StatusIsReadyOnlyAfterAWholeImageEndingIn0x80AndUntil0x28IsCleared)
{
    EXPECT_EQ(phy_status(), 0);
    EXPECT_EQ(write_registers(0x28, {0x80}), 2);
    EXPECT_EQ(phy_status(), 0) << "0x80 alone is no image";
    EXPECT_EQ(write_image(0x80), 41);
    EXPECT_NE(phy_status(), 0);
    EXPECT_EQ(write_registers(0x28, {0x00}), 2);
    EXPECT_EQ(phy_status(), 0);
    EXPECT_EQ(write_registers(0x28, {0x80}), 2);
    EXPECT_EQ(phy_status(), 0) << "a cleared PHY needs the whole image again";
    EXPECT_EQ(write_image(0x00), 41);
    EXPECT_EQ(phy_status(), 0);
}

TEST_F(PhyBusTest, RegistersAndWritesAppearInTheDump)
{
    write_registers(0x10, {0xAB, 0xCD});
    auto phy = board().dump()["phy"];
    ASSERT_EQ(phy["registers"].size(), 40u);
    // The dump's array starts at register 0x01, so register 0x10 is found at index 0x0F.
    EXPECT_EQ(phy["registers"][0x0F], 0xAB);
    EXPECT_EQ(phy["registers"][0x10], 0xCD);
    // The recorded length leaves out the offset byte: three bytes sent, length 2.
    EXPECT_EQ(phy["writes"], nlohmann::json::parse(R"([{"offset": 16, "length": 2}])"));
}

TEST_F(PhyBusTest, AByteBeyondRegister28IsNotAcknowledged)
{
    errno = 0;
    // The first value goes to 0x28 and the second would go to 0x29. The call fails as a whole, yet
    // the acknowledged byte stays in the record.
    EXPECT_EQ(write_registers(0x28, {0x80, 0x55}), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_THAT(board().phy_bus().writes(), ElementsAre(PhyBus::Transfer{0x28, {0x80}}));
}

TEST_F(PhyBusTest, NoSlaveButThePhyAnswers)
{
    uint8_t bytes[2] = {0x01, 0x00};
    // Choosing an address does not probe it, so an absent slave shows up at the write. 0x80 is
    // refused at once, being outside the seven-bit range that ends at 0x7F.
    EXPECT_EQ(sys::ioctl(bus_, I2C_SLAVE, uintptr_t{0x39}), 0);
    errno = 0;
    EXPECT_EQ(sys::write(bus_, bytes, sizeof bytes), -1);
    EXPECT_EQ(errno, ENXIO);
    EXPECT_EQ(sys::ioctl(bus_, I2C_SLAVE, uintptr_t{0x80}), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_TRUE(board().phy_bus().writes().empty());
}

TEST_F(PhyBusTest, ACombinedTransactionSetsThePointerAndReadsOnFromIt)
{
    write_registers(0x03, {0x33, 0x44, 0x55});
    uint8_t offset = 0x04;
    uint8_t values[3] = {};
    // The first message writes the offset alone, which moves the pointer to 0x04. The second then
    // reads 0x04, 0x05 and 0x06: 0x44, 0x55 and a register nobody wrote.
    i2c_msg msgs[2] = {{0x38, 0, 1, &offset}, {0x38, I2C_M_RD, 3, values}};
    EXPECT_EQ(rdwr(msgs, 2), 2);
    EXPECT_THAT(values, ElementsAre(0x44, 0x55, 0x00));
}

TEST_F(PhyBusTest, ACombinedTransactionWithBadRecordsIsRefusedBeforeTheBusMoves)
{
    uint8_t offset = 0x28;
    uint8_t value = 0;
    auto* unmapped = reinterpret_cast<uint8_t*>(unmapped_address());
    struct Case {
        const char* what;
        std::vector<i2c_msg> msgs;
        // Kept apart from the vector's size, so that a count of 0 can go with a valid message
        // pointer.
        uint32_t nmsgs;
        int error;
    };
    // The limits are passed by one: i2c-dev takes 42 messages, and 8192 bytes in a message.
    std::vector<Case> cases = {
        {"no messages", {{0x38, 0, 1, &offset}}, 0, EINVAL},
        {"more than i2c-dev takes", std::vector<i2c_msg>(43, {0x38, 0, 1, &offset}), 43, EINVAL},
        {"an unreadable write buffer", {{0x38, 0, 1, unmapped}}, 1, EFAULT},
        {"an unwritable read buffer", {{0x38, 0, 1, &offset}, {0x38, I2C_M_RD, 1, unmapped}}, 2, EFAULT},
        {"a message longer than i2c-dev takes", {{0x38, 0, 1, &offset}, {0x38, I2C_M_RD, 8193, &value}}, 2, EINVAL},
        {"a ten-bit address", {{0x38, I2C_M_TEN, 1, &offset}}, 1, EOPNOTSUPP},
    };
    for (Case& c : cases) {
        // Cleared for each case, so an error left by the previous one cannot satisfy the check.
        errno = 0;
        EXPECT_EQ(rdwr(c.msgs.data(), c.nmsgs), -1) << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
    }
    errno = 0;
    EXPECT_EQ(sys::ioctl(bus_, I2C_RDWR, uintptr_t{0}), -1);
    EXPECT_EQ(errno, EFAULT);
    i2c_rdwr_ioctl_data unmapped_msgs{reinterpret_cast<i2c_msg*>(unmapped), 1};
    EXPECT_EQ(sys::ioctl(bus_, I2C_RDWR, &unmapped_msgs), -1);
    EXPECT_EQ(errno, EFAULT);
    // The unwritable read buffer came after a good write: only that one ran.
    EXPECT_THAT(board().phy_bus().writes(), ElementsAre(PhyBus::Transfer{0x28, {}}));
}

class NeverReady : public PhyBusTest {
protected:
    // The base class receives the configuration before this constructor's body runs, so a lambda
    // prepares it in the initializer list.
    NeverReady()
        : PhyBusTest([] {
              auto config = test::test_config();
              config.faults.set("phy-never-ready");
              return config;
          }())
    {
    }
};

// The write itself still reports all 41 bytes; the fault shows in the status alone.
TEST_F(NeverReady, StatusStaysZeroAfterAWholeImage)
{
    EXPECT_EQ(write_image(0x80), 41);
    EXPECT_EQ(phy_status(), 0);
}

class MissingBus : public PhyBusTest {
protected:
    MissingBus()
        : PhyBusTest([] {
              auto config = test::test_config();
              config.faults.set("i2c3-missing");
              return config;
          }())
    {
    }
};

// The fixture's own open has failed too, which leaves bus_ negative and makes the destructor skip
// the close.
TEST_F(MissingBus, TheNodeCannotBeOpened)
{
    errno = 0;
    EXPECT_EQ(sys::open("/dev/i2c-3", O_RDWR), -1);
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
