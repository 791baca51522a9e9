// Audio input selection, the S/PDIF receiver's set-up and its interrupt,
// on the simulated board's receiver.
#include <gmock/gmock.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "driver_fixture.h"
#include "modules/hdmi/audio.h"
#include "modules/hdmi/hdmi.h"
#include "modules/hdmi/regs-hdmi.h"
#include "sim/rate_limit.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using test::RegWrite;

namespace {

const std::string kNlpcmNormal = "<6><HDMISPDIF:NLPCM> Normal Procedure\n";
const std::string kNlpcmStart = "<6><HDMISPDIF:NLPCM> Succeed! Audio Start\n";
const std::string kLpcmStart = "<6><HDMISPDIF:LPCM> Succeed! Audio Start\n";
// The receiver's own message carries the single byte 0xE5 after the tag.
const std::string kNotCorrect = std::string("<6><HDMISPDIF>") + '\xE5' + "Not Correct SPDIF CODING TYPE\n";

constexpr int kUnset = -1;

class Spdif : public test::DriverTest {
protected:
    Spdif() { board().take_new_log(); }

    uint32_t reg(uint32_t addr) { return regs().peek(addr); }

    // The expected coding; a value outside the coding unsets it.
    void expect_coding(int coding)
    {
        if (coding == kUnset) {
            ASSERT_EQ(set_u32(AUDIO_IOC_SET_SPDIFCODING, 2), -EFAULT);
        } else {
            ASSERT_EQ(set_u32(AUDIO_IOC_SET_SPDIFCODING, static_cast<uint32_t>(coding)), 0);
        }
    }

    // The expected coding, then the S/PDIF input selected: the receiver is
    // searching.
    void select_spdif(int coding)
    {
        expect_coding(coding);
        ASSERT_EQ(set_u32(AUDIO_IOC_SET_INPUTPORT, SPDIF_PORT), 0);
        ASSERT_EQ(reg(SPDIF_RX_OPERATION), SPDIF_RX_SEARCHING);
        board().take_new_log();
        mark();
    }

    // The writes of one interrupt after the status has been written back.
    std::vector<RegWrite> writes_after_acknowledge(uint8_t status)
    {
        auto all = writes();
        EXPECT_FALSE(all.empty());
        if (all.empty())
            return {};
        EXPECT_EQ(all.front(), (RegWrite{SPDIF_RX_IRQ_STATUS, status}));
        return {all.begin() + 1, all.end()};
    }
};

// The receiver searches and its stale causes are acknowledged before its
// interrupt is enabled.
std::vector<RegWrite> spdif_setup_writes(uint8_t mask, uint8_t irq_enable, uint8_t stale_causes = 0)
{
    return {
        {AUDIO_INPUT_ENABLE, 1},  {AUDIO_INPUT_SELECT, 0x01}, {AUDIO_INPUT_CONFIG2, 0xFF},
        {AUDIO_INPUT_CONFIG3, 0x03}, {SPDIF_RX_CLOCK, 0},      {SPDIF_RX_CLOCK, 1},
        {SPDIF_RX_CONFIG0, 0x0F}, {SPDIF_RX_CONFIG1, 0x0B},   {SPDIF_RX_IRQ_MASK, mask},
        {SPDIF_RX_OPERATION, 1},  {SPDIF_RX_IRQ_STATUS, stale_causes}, {TX_IRQ_ENABLE, irq_enable},
    };
}

TEST_F(Spdif, SetUpChoosesTheInterruptMaskFromTheExpectedCoding)
{
    struct Case {
        int coding;
        uint8_t mask;
    };
    // Non-linear PCM listens to every cause; anything else, an unset coding
    // included, to 0x87.
    const Case cases[] = {{SPDIF_LPCM, 0x87}, {SPDIF_NLPCM, 0xFF}, {kUnset, 0x87}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coding);
        expect_coding(c.coding);
        regs().poke(TX_IRQ_ENABLE, 0x01);
        mark();
        ASSERT_EQ(set_u32(AUDIO_IOC_SET_INPUTPORT, SPDIF_PORT), 0);
        EXPECT_THAT(writes(), ElementsAreArray(spdif_setup_writes(c.mask, 0x43)));
        EXPECT_EQ(get_u32(AUDIO_IOC_GET_INPUTPORT), static_cast<uint32_t>(SPDIF_PORT));
    }
}

TEST_F(Spdif, RightAfterPowerUpTheCodingIsUnset)
{
    mark();
    ASSERT_EQ(set_u32(AUDIO_IOC_SET_INPUTPORT, SPDIF_PORT), 0);
    EXPECT_THAT(writes(), ElementsAreArray(spdif_setup_writes(0x87, 0x42)));
    board().take_new_log();
    for (uint8_t status : {0x02, 0x0A, 0x12, 0x10}) {
        EXPECT_EQ(board().raise_spdif_interrupt(status), 1);
        EXPECT_THAT(board().take_new_log(), ElementsAre(kNotCorrect));
        EXPECT_EQ(reg(SPDIF_RX_OPERATION), SPDIF_RX_SEARCHING);
    }
}

// Causes latched before the set-up (here a lock, while the interrupt was
// off) are stale: the set-up clears them, and the receiver is searching by
// the time its interrupt can arrive, so the lock it reports next runs it.
TEST_F(Spdif, SetUpStartsAFreshSearchBeforeEnablingItsInterrupt)
{
    expect_coding(SPDIF_LPCM);
    ASSERT_EQ(board().raise_spdif_interrupt(0x0A), 0);
    mark();
    ASSERT_EQ(set_u32(AUDIO_IOC_SET_INPUTPORT, SPDIF_PORT), 0);
    EXPECT_THAT(writes(), ElementsAreArray(spdif_setup_writes(0x87, 0x42, 0x0A)));
    EXPECT_EQ(regs().read8(SPDIF_RX_IRQ_STATUS), 0);
    EXPECT_EQ(reg(SPDIF_RX_OPERATION), SPDIF_RX_SEARCHING);

    ASSERT_EQ(board().raise_spdif_interrupt(0x0A), 1);
    EXPECT_EQ(reg(SPDIF_RX_OPERATION), SPDIF_RX_RUNNING);
    EXPECT_EQ(reg(SPDIF_RX_IRQ_MASK), 0x85u);
}

// A receiver that interrupts without end, with no coding expected: the
// kernel log takes a burst of its messages, then stays quiet, while every
// interrupt is still handled.
TEST_F(Spdif, AChatteringReceiversMessagesAreRateLimited)
{
    select_spdif(kUnset);
    for (int n = 0; n < 3 * sim::kPrintkRatelimitBurst; ++n)
        ASSERT_EQ(board().raise_spdif_interrupt(0x0A), 1);
    EXPECT_THAT(board().take_new_log(),
                ElementsAreArray(std::vector<std::string>(sim::kPrintkRatelimitBurst, kNotCorrect)));

    // The receiver still starts, its message suppressed with the rest.
    expect_coding(SPDIF_LPCM);
    ASSERT_EQ(board().raise_spdif_interrupt(0x0A), 1);
    EXPECT_EQ(reg(SPDIF_RX_OPERATION), SPDIF_RX_RUNNING);
    EXPECT_THAT(board().take_new_log(), IsEmpty());
}

TEST_F(Spdif, I2SSelectionTurnsTheReceiverInterruptOff)
{
    select_spdif(SPDIF_LPCM);
    ASSERT_EQ(set_u32(AUDIO_IOC_SET_INPUTPORT, I2S_PORT), 0);
    // Bit 6 stays as S/PDIF set-up left it.
    EXPECT_THAT(writes(), ElementsAre(RegWrite{TX_IRQ_ENABLE, 0x40}, RegWrite{AUDIO_INPUT_ENABLE, 1},
                                      RegWrite{AUDIO_INPUT_CONFIG1, 0x00}, RegWrite{AUDIO_INPUT_CONFIG0, 0x00},
                                      RegWrite{AUDIO_INPUT_SELECT, 0x17}, RegWrite{AUDIO_INPUT_CONFIG2, 0xFF},
                                      RegWrite{AUDIO_INPUT_CONFIG3, 0x03}));
    mark();
    EXPECT_EQ(board().raise_spdif_interrupt(0x0A), 0);
    EXPECT_THAT(writes(), IsEmpty());
    EXPECT_THAT(board().take_new_log(), IsEmpty());
    EXPECT_EQ(reg(SPDIF_RX_OPERATION), SPDIF_RX_SEARCHING);
}

TEST_F(Spdif, DsdSelectionLeavesTheInputEnableAndTheReceiverAlone)
{
    select_spdif(SPDIF_LPCM);
    ASSERT_EQ(set_u32(AUDIO_IOC_SET_INPUTPORT, DSD_PORT), 0);
    EXPECT_THAT(writes(), ElementsAre(RegWrite{AUDIO_INPUT_CONFIG2, 0x3F}, RegWrite{AUDIO_INPUT_CONFIG3, 0xFC},
                                      RegWrite{AUDIO_INPUT_SELECT, 0x19}));
    EXPECT_EQ(board().raise_spdif_interrupt(0x0A), 1);
    EXPECT_THAT(board().take_new_log(), ElementsAre(kLpcmStart));
}

TEST_F(Spdif, UnknownInputPortWritesNothingAndKeepsTheRecord)
{
    ASSERT_EQ(set_u32(AUDIO_IOC_SET_INPUTPORT, DSD_PORT), 0);
    for (uint32_t bad : {3u, 0xFFFFFFFFu}) {
        mark();
        EXPECT_EQ(set_u32(AUDIO_IOC_SET_INPUTPORT, bad), -EFAULT);
        EXPECT_THAT(writes(), IsEmpty());
        EXPECT_EQ(get_u32(AUDIO_IOC_GET_INPUTPORT), static_cast<uint32_t>(DSD_PORT));
    }
}

// One interrupt on a searching receiver: the coding it expects, the status
// byte, the register writes after the acknowledge, the message, the state.
struct InterruptCase {
    int coding;
    uint8_t status;
    std::vector<RegWrite> writes;
    std::vector<std::string> log;
    uint8_t operation;
};

const std::vector<RegWrite> kNone;
const std::vector<RegWrite> kNlpcmRunning = {{SPDIF_RX_IRQ_MASK, 0xED}, {SPDIF_RX_OPERATION, 3}};
const std::vector<RegWrite> kLpcmRunning = {{SPDIF_RX_IRQ_MASK, 0x85}, {SPDIF_RX_OPERATION, 3}};
const std::vector<RegWrite> kNlpcmRestart = {
    {SPDIF_RX_OPERATION, 0}, {SPDIF_RX_IRQ_MASK, 0xFF}, {SPDIF_RX_OPERATION, 1}};
const std::vector<RegWrite> kLpcmRestart = {
    {SPDIF_RX_OPERATION, 0}, {SPDIF_RX_IRQ_MASK, 0x87}, {SPDIF_RX_OPERATION, 1}};

const InterruptCase kInterruptCases[] = {
    {SPDIF_NLPCM, 0x10, kNone, {kNlpcmNormal}, SPDIF_RX_SEARCHING},
    {SPDIF_NLPCM, 0x02, kNone, {kNlpcmNormal}, SPDIF_RX_SEARCHING},
    {SPDIF_NLPCM, 0x12, kNlpcmRunning, {kNlpcmStart}, SPDIF_RX_RUNNING},
    {SPDIF_NLPCM, 0x08, kNlpcmRestart, {}, SPDIF_RX_SEARCHING},
    // Whole-byte comparisons: a byte that holds the success bits and more
    // is a restart.
    {SPDIF_NLPCM, 0x13, kNlpcmRestart, {}, SPDIF_RX_SEARCHING},
    {SPDIF_NLPCM, 0x0A, kNlpcmRestart, {}, SPDIF_RX_SEARCHING},
    {SPDIF_LPCM, 0x02, kLpcmRunning, {kLpcmStart}, SPDIF_RX_RUNNING},
    {SPDIF_LPCM, 0x0A, kLpcmRunning, {kLpcmStart}, SPDIF_RX_RUNNING},
    {SPDIF_LPCM, 0x08, kLpcmRestart, {}, SPDIF_RX_SEARCHING},
    {SPDIF_LPCM, 0x12, kLpcmRestart, {}, SPDIF_RX_SEARCHING},
    {SPDIF_LPCM, 0x0B, kLpcmRestart, {}, SPDIF_RX_SEARCHING},
    {kUnset, 0x0A, kNone, {kNotCorrect}, SPDIF_RX_SEARCHING},
    {kUnset, 0x12, kNone, {kNotCorrect}, SPDIF_RX_SEARCHING},
};

TEST_F(Spdif, InterruptTableForEachCodingAndStatus)
{
    for (const auto& c : kInterruptCases) {
        SCOPED_TRACE(testing::Message() << "coding " << c.coding << " status 0x" << std::hex << int{c.status});
        select_spdif(c.coding);
        ASSERT_EQ(board().raise_spdif_interrupt(c.status), 1);
        EXPECT_THAT(writes_after_acknowledge(c.status), ElementsAreArray(c.writes));
        EXPECT_THAT(board().take_new_log(), ElementsAreArray(c.log));
        EXPECT_EQ(reg(SPDIF_RX_OPERATION), c.operation);
        // The acknowledge cleared the causes: the transmitter no longer interrupts.
        EXPECT_EQ(regs().read8(SPDIF_RX_IRQ_STATUS), 0);
        EXPECT_EQ(regs().read8(TX_IRQ_STATUS) & TX_IRQ_STATUS_SPDIF, 0);
    }
}

TEST_F(Spdif, ARunningReceiverRestartsOnAnUnexpectedStatus)
{
    select_spdif(SPDIF_LPCM);
    ASSERT_EQ(board().raise_spdif_interrupt(0x0A), 1);
    ASSERT_EQ(reg(SPDIF_RX_OPERATION), SPDIF_RX_RUNNING);
    ASSERT_EQ(board().raise_spdif_interrupt(0x02), 1);
    EXPECT_EQ(reg(SPDIF_RX_OPERATION), SPDIF_RX_RUNNING);
    EXPECT_EQ(reg(SPDIF_RX_IRQ_MASK), 0x85u);

    mark();
    ASSERT_EQ(board().raise_spdif_interrupt(0x08), 1);
    EXPECT_THAT(writes_after_acknowledge(0x08), ElementsAreArray(kLpcmRestart));
    EXPECT_EQ(reg(SPDIF_RX_OPERATION), SPDIF_RX_SEARCHING);
}

TEST_F(Spdif, TheStartMessageIsLoggedAfterTheMaskIsNarrowedAndBeforeTheReceiverRuns)
{
    for (int coding : {SPDIF_LPCM, SPDIF_NLPCM}) {
        SCOPED_TRACE(coding);
        select_spdif(coding);
        size_t before = board().kernel_log().size();
        size_t at_mask = 0, at_run = 0;
        regs().on_write(SPDIF_RX_IRQ_MASK, [&](uint32_t written, uint32_t) {
            at_mask = board().kernel_log().size();
            return written;
        });
        regs().on_write(SPDIF_RX_OPERATION, [&](uint32_t written, uint32_t) {
            at_run = board().kernel_log().size();
            return written;
        });
        ASSERT_EQ(board().raise_spdif_interrupt(coding == SPDIF_LPCM ? 0x0A : 0x12), 1);
        EXPECT_EQ(at_mask, before);
        EXPECT_EQ(at_run, before + 1);
        ASSERT_EQ(reg(SPDIF_RX_OPERATION), SPDIF_RX_RUNNING);
        regs().on_write(SPDIF_RX_IRQ_MASK, [](uint32_t written, uint32_t) { return written; });
        regs().on_write(SPDIF_RX_OPERATION, [](uint32_t written, uint32_t) { return written; });
    }
}

TEST_F(Spdif, ARejectedCodingUnsetsTheExpectedCoding)
{
    ASSERT_EQ(set_u32(AUDIO_IOC_SET_SPDIFCODING, SPDIF_NLPCM), 0);
    EXPECT_EQ(set_u32(AUDIO_IOC_SET_SPDIFCODING, 0x80000001), -EFAULT);
    ASSERT_EQ(set_u32(AUDIO_IOC_SET_INPUTPORT, SPDIF_PORT), 0);
    EXPECT_EQ(reg(SPDIF_RX_IRQ_MASK), 0x87u);
    ASSERT_EQ(board().raise_spdif_interrupt(0x12), 1);
    EXPECT_THAT(board().take_new_log(), ElementsAre(kNotCorrect));
}

TEST_F(Spdif, AnInterruptWithoutPendingCausesIsNotTheTransmitters)
{
    select_spdif(SPDIF_LPCM);
    EXPECT_EQ(board().raise_spdif_interrupt(0), 0);
    // The top half read the transmitter's status and left the receiver alone.
    EXPECT_THAT(accesses(), ElementsAre(sim::MmioAccess{TX_IRQ_STATUS, 8, false, 0}));
}

TEST_F(Spdif, PowerDownTurnsTheReceiverInterruptOff)
{
    select_spdif(SPDIF_LPCM);
    ASSERT_EQ(set_u32(HDMI_IOC_SET_POWERCONTROL, 0), 0);
    EXPECT_EQ(board().raise_spdif_interrupt(0x0A), 0);
    EXPECT_THAT(board().take_new_log(), IsEmpty());
}

// ---- the board's receiver model ----

TEST_F(Spdif, ReceiverStatusIsWriteOneToClearAndDrivesTheTransmitterStatus)
{
    // With the interrupt disabled the causes are only latched.
    ASSERT_EQ(board().raise_spdif_interrupt(0x12), 0);
    ASSERT_EQ(board().raise_spdif_interrupt(0x08), 0);
    regs().poke(TX_IRQ_STATUS, 0x01);
    EXPECT_EQ(regs().read8(SPDIF_RX_IRQ_STATUS), 0x1A);
    EXPECT_EQ(regs().read8(TX_IRQ_STATUS), 0x03);
    regs().write8(SPDIF_RX_IRQ_STATUS, 0x18);
    EXPECT_EQ(regs().read8(SPDIF_RX_IRQ_STATUS), 0x02);
    EXPECT_EQ(regs().read8(TX_IRQ_STATUS), 0x03);
    regs().write8(SPDIF_RX_IRQ_STATUS, 0x02);
    EXPECT_EQ(regs().read8(SPDIF_RX_IRQ_STATUS), 0x00);
    EXPECT_EQ(regs().read8(TX_IRQ_STATUS), 0x01);
}

TEST_F(Spdif, DumpShowsTheReceiverStateAndMask)
{
    auto spdif = [&] { return board().dump().at("spdif"); };
    EXPECT_EQ(spdif().at("operation"), "off");
    select_spdif(SPDIF_NLPCM);
    EXPECT_EQ(spdif().at("operation"), "searching");
    EXPECT_EQ(spdif().at("mask"), 0xFF);
    ASSERT_EQ(board().raise_spdif_interrupt(0x12), 1);
    EXPECT_EQ(spdif().at("operation"), "running");
    EXPECT_EQ(spdif().at("mask"), 0xED);
    regs().poke(SPDIF_RX_OPERATION, 2);
    EXPECT_EQ(spdif().at("operation"), 2);
}

// Interrupts arrive while another thread keeps changing the expected
// coding, as on the board.
TEST_F(Spdif, InterruptsRunConcurrentlyWithCommands)
{
    select_spdif(SPDIF_LPCM);
    constexpr int kInterrupts = 200;
    std::atomic<bool> done{false};
    std::atomic<int> failed_commands{0};
    std::thread commands([&] {
        uint32_t coding = SPDIF_NLPCM;
        while (!done.load()) {
            if (set_u32(AUDIO_IOC_SET_SPDIFCODING, coding) != 0)
                ++failed_commands;
            if (get_u32(AUDIO_IOC_GET_INPUTPORT) != SPDIF_PORT)
                ++failed_commands;
            coding = coding == SPDIF_NLPCM ? SPDIF_LPCM : SPDIF_NLPCM;
        }
    });
    int handled = 0;
    for (int i = 0; i < kInterrupts; ++i)
        handled += board().raise_spdif_interrupt(0x02);
    done = true;
    commands.join();

    EXPECT_EQ(handled, kInterrupts);
    EXPECT_EQ(failed_commands.load(), 0);
    // 0x02 is progress for a non-linear stream and the start of a linear one:
    // whichever coding the handler found, it logged a line for it, as far as
    // the rate limit let it.
    auto log = board().take_new_log();
    EXPECT_FALSE(log.empty());
    EXPECT_LT(log.size(), static_cast<size_t>(kInterrupts));
    for (const auto& line : log)
        EXPECT_TRUE(line == kNlpcmNormal || line == kLpcmStart || line.find("suppressed") != std::string::npos)
            << line;
}

}  // namespace
