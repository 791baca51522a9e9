// The LCD controller that feeds the transmitter: selection, pause and
// resume, the timing command and the output format set by start.
#include <gmock/gmock.h>

#include "case_name.h"
#include "driver_fixture.h"
#include "modules/hdmi/hdmi.h"
#include "modules/hdmi/regs-hdmi.h"
#include "sim/lcd_controller.h"
#include "straddling_buffer.h"

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;
using test::RegWrite;

namespace {

// Runs the driver's ioctl commands on a simulated board and compares the register accesses they
// cause with exact expected lists. Tests preset registers with poke, call mark so that the record
// covers the next command alone, issue the command, then examine writes, reads and delays. Because
// drivers update registers by read-modify-write, the preset values decide which bits the
// expectations show as kept. The parameterised fixtures fix their board configuration in the
// constructor, and run the same checks for each controller, command or field value.
constexpr uint32_t kLcdc0 = 0xF0200000;
constexpr uint32_t kLcdc1 = 0xF0204000;
constexpr uint32_t kPclkLcd0 = 0xF040008C;
constexpr uint32_t kPclkLcd1 = 0xF0400090;

// Offsets in the controller.
constexpr uint32_t kLctrl = 0x00, kLstatus = 0x50, kLds = 0x4C, kLi0c = 0x78, kLi1c = 0xB0, kLi2c = 0xE8;

sim::BoardConfig board_with(int lcdc, bool stuck_busy = false)
{
    // The controller choice and the fault belong to the configuration, so both must be settled
    // before the fixture is constructed with it.
    sim::BoardConfig config = test::test_config();
    config.lcdc = lcdc;
    if (stuck_busy)
        config.faults.set("lcdc-stuck-busy");
    return config;
}

// 1280x720, progressive.
device_lcdc_timing_params timing_720p()
{
    // Fields not named below, dp among them, stay zero. The pixel and line counts are one less
    // than the size: lpc 1279 and flc 719 give 1280 x 720, which reaches the size register as
    // 0x02D00500 (0x2D0 lines, 0x500 pixels).
    device_lcdc_timing_params t{};
    t.iv = 1;
    t.ih = 1;
    t.ni = 1;
    t.tft = 1;
    t.lpw = 39;
    t.lpc = 1279;
    t.lswc = 219;
    t.lewc = 109;
    t.vdb = 3;
    t.vdf = 5;
    t.fpw = 4;
    t.flc = 719;
    t.fswc = 19;
    t.fewc = 4;
    t.fpw2 = 4;
    t.flc2 = 719;
    t.fswc2 = 19;
    t.fewc2 = 4;
    return t;
}

class Lcdc : public test::DriverTest {
protected:
    // A derived fixture passes its own configuration here because the base class takes it at
    // construction. GoogleTest makes GetParam() available by then, so a test's parameter can
    // choose the board.
    explicit Lcdc(sim::BoardConfig config = board_with(0)) : DriverTest(std::move(config)) {}

    int set_timing(const device_lcdc_timing_params& t) { return command(HDMI_IOC_SET_LCDCTIMING, &t); }

    // Looks for a read, where the other helpers look at writes. It lets a test show that a status
    // register was never polled.
    bool lcdc_read(uint32_t base, uint32_t offset)
    {
        for (const auto& access : accesses())
            if (!access.write && access.addr == base + offset)
                return true;
        return false;
    }

    // The writes that went to either LCD controller or either pixel clock.
    std::vector<RegWrite> lcdc_writes() const
    {
        // The address range runs from the start of LCDC0 to 0x100 past the start of LCDC1, so a
        // stray write between the two blocks is collected too. Order is kept, which lets whole
        // sequences be compared.
        std::vector<RegWrite> out;
        for (const RegWrite& w : writes())
            if ((w.addr >= kLcdc0 && w.addr < kLcdc1 + 0x100) || w.addr == kPclkLcd0 || w.addr == kPclkLcd1)
                out.push_back(w);
        return out;
    }
};

TEST_F(Lcdc, TimingOfARunningControllerIsWrittenInItsTenSteps)
{
    // The preset has the enable bit set, so the command has to pause and resume. It also sets bits
    // that the timing must clear, such as bit 9 for dp, while bit 23 shows that unrelated bits
    // survive: 0x0085F7E0 becomes 0x008C6540.
    regs().poke(kLcdc0 + kLctrl, 0x0085F7E1);
    // Source 11, a nonzero divider and the clock already on: each must be seen to change, while
    // the 0x0A5000 in the middle has to come through all three clock writes unaltered.
    regs().poke(kPclkLcd0, 0x1B0A5123);
    regs().poke(kLcdc0 + kLi0c, 0x80000007);
    mark();
    EXPECT_EQ(set_timing(timing_720p()), 0);
    EXPECT_THAT(writes(), ElementsAreArray(std::vector<RegWrite>{
                              {kLcdc0 + 0x00, 0x0085F7E0},  // paused
                              {kPclkLcd0, 0x000A5000},      // clock off, source and divider cleared
                              {kPclkLcd0, 0x0C0A5000},      // source 12
                              {kPclkLcd0, 0x1C0A5000},      // clock on
                              {kLcdc0 + 0x00, 0x008C6540},  // iv ih ni tft, format 12
                              {kLcdc0 + 0x08, 0x80000000},
                              {kLcdc0 + 0x0C, 0x002704FF},
                              {kLcdc0 + 0x10, 0x00DB006D},
                              {kLcdc0 + 0x14, 0x000402CF},
                              {kLcdc0 + 0x18, 0x00130004},
                              {kLcdc0 + 0x1C, 0x000402CF},
                              {kLcdc0 + 0x20, 0x00130004},
                              {kLcdc0 + 0x14, 0x194402CF},  // vdf 5 at bit 22, vdb 3 at bit 27
                              {kLcdc0 + 0x4C, 0x02D00500},  // 1280 x 720
                              {kLcdc0 + 0x78, 0x00000007},  // progressive fetch
                              {kLcdc0 + 0x00, 0x008C6541},  // resumed
                          }));
    // One delay follows each read that reports busy, so the count equals the number of busy reads
    // the model gives.
    EXPECT_EQ(board().delay_count(), sim::LcdController::kBusyReads);
}

// A value too wide for its field must not spill into the neighbouring field
// of the same register: each count keeps 16 bits, fpw 6, vdf and vdb 5.
TEST_F(Lcdc, EachTimingFieldKeepsToItsWidth)
{
    device_lcdc_timing_params wide = timing_720p();
    // Bit 16 is the first one outside a 16-bit count. An unmasked flc of 0x102CF, for example,
    // would turn the 4 of fpw just above it into 5 and the register into 0x000502CF.
    for (uint32_t* count : {&wide.lpw, &wide.lpc, &wide.lswc, &wide.lewc, &wide.flc, &wide.fswc, &wide.fewc,
                            &wide.fpw2, &wide.flc2, &wide.fswc2, &wide.fewc2})
        *count |= 0x10000;
    // 0x40 is the first bit above a 6-bit field, and 0x20 the first above a 5-bit one.
    wide.fpw |= 0x40;
    wide.vdf |= 0x20;
    wide.vdb |= 0x20;

    // Without this run the first compared sequence would start from the boot values and the second
    // from the 720p values. The pause and clock-off writes carry over old bits, so the lists could
    // differ for that reason alone.
    ASSERT_EQ(set_timing(timing_720p()), 0);  // the registers as both runs find them
    mark();
    ASSERT_EQ(set_timing(timing_720p()), 0);
    std::vector<RegWrite> fitting = lcdc_writes();
    mark();
    ASSERT_EQ(set_timing(wide), 0);
    EXPECT_THAT(lcdc_writes(), ElementsAreArray(fitting));
}

TEST_F(Lcdc, BootLeavesLcdc0RunningTheBootFramebufferAndLcdc1Idle)
{
    // No command is issued here: the state comes from the board's start alone, and the other tests
    // rely on it when they expect LCDC0 to be running.
    EXPECT_TRUE(board().lcdc(0).running());
    EXPECT_EQ(board().lcdc(0).width(), 1024u);
    EXPECT_EQ(board().lcdc(0).height(), 600u);
    EXPECT_FALSE(board().lcdc(1).running());
    auto dumped = board().dump()["lcdc"];
    EXPECT_EQ(dumped["lcdc0"], nlohmann::json({{"running", true}, {"width", 1024}, {"height", 600}}));
    EXPECT_EQ(dumped["lcdc1"]["running"], false);
}

// ---- which controller ----

struct SelectCase {
    const char* name;
    int lcdc;
    uint32_t command;
};

class Selection : public Lcdc, public ::testing::WithParamInterface<SelectCase> {
protected:
    Selection() : Lcdc(board_with(GetParam().lcdc)) {}
};

TEST_P(Selection, OnlyTheSelectedControllerAndItsClockAreWritten)
{
    // START takes no record, so it gets a null argument, while the timing command needs a real
    // one.
    const SelectCase& c = GetParam();
    uint32_t base = c.lcdc ? kLcdc1 : kLcdc0;
    uint32_t pclk = c.lcdc ? kPclkLcd1 : kPclkLcd0;
    device_lcdc_timing_params t = timing_720p();
    ASSERT_EQ(command(c.command, c.command == HDMI_IOC_SET_LCDCTIMING ? &t : nullptr), 0);
    auto written = lcdc_writes();
    // An empty list would pass the loop below without checking anything.
    ASSERT_THAT(written, Not(IsEmpty()));
    for (const RegWrite& w : written)
        EXPECT_TRUE((w.addr >= base && w.addr < base + 0x100) || w.addr == pclk) << std::hex << w.addr;
    // The select bit lives in this register. The command may read it to pick the controller but
    // must not change it.
    EXPECT_THAT(writes_to(SOC_HDMI_CONTROL), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Selection,
                         ::testing::Values(SelectCase{"TimingOnLcdc0", 0, HDMI_IOC_SET_LCDCTIMING},
                                           SelectCase{"TimingOnLcdc1", 1, HDMI_IOC_SET_LCDCTIMING},
                                           SelectCase{"StartOnLcdc0", 0, HDMI_IOC_START},
                                           SelectCase{"StartOnLcdc1", 1, HDMI_IOC_START}),
                         test::CaseName());

TEST_F(Lcdc, TheSelectBitIsReadAtEveryCommand)
{
    ASSERT_EQ(set_timing(timing_720p()), 0);
    EXPECT_FALSE(writes_to(kLcdc0 + kLds).empty());
    // The bit is changed behind the driver's back, between two commands. A driver that remembered
    // the first choice would program LCDC0 again.
    regs().poke(SOC_HDMI_CONTROL, regs().peek(SOC_HDMI_CONTROL) | SOC_HDMI_CONTROL_LCDC1);
    mark();
    ASSERT_EQ(set_timing(timing_720p()), 0);
    EXPECT_THAT(writes_to(kLcdc0 + kLds), IsEmpty());
    EXPECT_THAT(writes_to(kLcdc1 + kLds), ElementsAre(0x02D00500u));
}

// ---- pause and resume ----

struct PauseCase {
    const char* name;
    uint32_t command;
};

class Pause : public Lcdc, public ::testing::WithParamInterface<PauseCase> {
protected:
    int run()
    {
        device_lcdc_timing_params t = timing_720p();
        return command(GetParam().command, GetParam().command == HDMI_IOC_SET_LCDCTIMING ? &t : nullptr);
    }
};

TEST_P(Pause, ADisabledControllerStaysDisabledWithoutAWait)
{
    regs().poke(kLcdc0 + kLctrl, 0);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(regs().peek(kLcdc0 + kLctrl) & LCTRL_EN, 0u);
    // The final value alone would miss a brief enable, so each value written on the way is checked
    // as well.
    EXPECT_THAT(writes_to(kLcdc0 + kLctrl), Each(::testing::ResultOf([](uint32_t v) { return v & LCTRL_EN; }, 0u)));
    // With the enable bit clear beforehand there is nothing to stop, so the status is not polled
    // and no delay is spent.
    EXPECT_FALSE(lcdc_read(kLcdc0, kLstatus));
    EXPECT_EQ(board().delay_count(), 0u);
}

TEST_P(Pause, ARunningControllerIsStoppedWaitedForAndRestarted)
{
    ASSERT_EQ(run(), 0);
    auto lctrl = writes_to(kLcdc0 + kLctrl);
    // Stop and restart need at least two writes; this also keeps front() and back() from being the
    // same element.
    ASSERT_GE(lctrl.size(), 2u);
    EXPECT_EQ(lctrl.front() & LCTRL_EN, 0u);
    EXPECT_EQ(lctrl.back() & LCTRL_EN, LCTRL_EN);
    // The model reports busy for its first reads after the stop.
    EXPECT_EQ(board().delay_count(), sim::LcdController::kBusyReads);
    // Total milliseconds equal to the number of delays means that each wait lasts 1 ms.
    EXPECT_EQ(board().delay_total_ms(), sim::LcdController::kBusyReads);
}

INSTANTIATE_TEST_SUITE_P(Commands, Pause,
                         ::testing::Values(PauseCase{"Timing", HDMI_IOC_SET_LCDCTIMING},
                                           PauseCase{"Start", HDMI_IOC_START}),
                         test::CaseName());

class Stuck : public Lcdc, public ::testing::WithParamInterface<PauseCase> {
protected:
    Stuck() : Lcdc(board_with(0, true)) {}
    int run()
    {
        device_lcdc_timing_params t = timing_720p();
        return command(GetParam().command, GetParam().command == HDMI_IOC_SET_LCDCTIMING ? &t : nullptr);
    }
};

TEST_P(Stuck, AControllerThatNeverGoesIdleIsWaitedFor31TimesAndProgrammedAnyway)
{
    ASSERT_EQ(run(), 0);
    // The wait is bounded: after 31 delays of 1 ms the driver gives up, programs the controller
    // and still returns 0. An unbounded loop would hang this test.
    EXPECT_EQ(board().delay_count(), 31u);
    EXPECT_EQ(board().delay_total_ms(), 31u);
    EXPECT_EQ(writes_to(kLcdc0 + kLctrl).back() & LCTRL_EN, LCTRL_EN);
    EXPECT_EQ(regs().peek(kLcdc0 + kLctrl) & LCTRL_EN, LCTRL_EN);
}

TEST_P(Stuck, WaitingStopsWhenTheControllerIsEnabledAgainMeanwhile)
{
    // Another master enables the controller during the first wait.
    regs().on_read(kLcdc0 + kLctrl, [this](uint32_t stored) {
        return board().delay_count() > 0 ? stored | LCTRL_EN : stored;
    });
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(board().delay_count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Commands, Stuck,
                         ::testing::Values(PauseCase{"Timing", HDMI_IOC_SET_LCDCTIMING},
                                           PauseCase{"Start", HDMI_IOC_START}),
                         test::CaseName());

// ---- the timing record's fields ----

struct WidthCase {
    const char* name;
    uint32_t dp;
    uint32_t width;
    bool lctrl_dp;  // LCTRL bit 9
};

// The width compares dp as a whole number, but the LCTRL bit takes only its lowest bit. Values 2
// and 3 tell the two rules apart: 3 sets bit 9 yet keeps the full 1440, and 2 does neither.
class DisplayWidth : public Lcdc, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(DisplayWidth, OnlyDpOfExactlyOneHalvesTheWidthWhileBit9TakesItsBit0)
{
    const WidthCase& c = GetParam();
    device_lcdc_timing_params t = timing_720p();
    t.dp = c.dp;
    // 1439 + 1 pixels and 479 + 1 lines make 1440 x 480; dp of 1 halves the width to 720.
    t.lpc = 1439;
    t.flc = 479;
    ASSERT_EQ(set_timing(t), 0);
    EXPECT_THAT(writes_to(kLcdc0 + kLds), ElementsAre(LDS_WIDTH.put(c.width) | LDS_HEIGHT.put(480)));
    EXPECT_EQ((regs().peek(kLcdc0 + kLctrl) & LCTRL_DP) != 0, c.lctrl_dp);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayWidth,
                         ::testing::Values(WidthCase{"Dp0", 0, 1440, false}, WidthCase{"Dp1", 1, 720, true},
                                           WidthCase{"Dp2", 2, 1440, false}, WidthCase{"Dp3", 3, 1440, true}),
                         test::CaseName());

struct LayerCase {
    const char* name;
    int lcdc;
    uint32_t ni;
    uint32_t before;  // each LIxC
    uint32_t after;   // LI0C, and LI1C and LI2C on LCDC1
};

// Bit 31 of each layer register selects interlaced fetch and is set only when ni is zero. Any
// other value, 2 included, clears it, and the 5 in the low bits checks that the rest is preserved.
class Layers : public Lcdc, public ::testing::WithParamInterface<LayerCase> {
protected:
    Layers() : Lcdc(board_with(GetParam().lcdc)) {}
};

TEST_P(Layers, InterlacedFetchFollowsNiOnLayer0AndOnLcdc1AlsoLayers1And2)
{
    const LayerCase& c = GetParam();
    uint32_t base = c.lcdc ? kLcdc1 : kLcdc0;
    for (uint32_t offset : {kLi0c, kLi1c, kLi2c})
        regs().poke(base + offset, c.before);
    device_lcdc_timing_params t = timing_720p();
    t.ni = c.ni;
    ASSERT_EQ(set_timing(t), 0);
    EXPECT_THAT(writes_to(base + kLi0c), ElementsAre(c.after));
    for (uint32_t offset : {kLi1c, kLi2c}) {
        if (c.lcdc)
            EXPECT_THAT(writes_to(base + offset), ElementsAre(c.after));
        else
            EXPECT_FALSE(touched(base + offset));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Layers,
    ::testing::Values(LayerCase{"Ni0OnLcdc0SetsLayer0Only", 0, 0, 0x00000005, 0x80000005},
                      LayerCase{"Ni1OnLcdc0ClearsLayer0Only", 0, 1, 0x80000005, 0x00000005},
                      LayerCase{"Ni0OnLcdc1SetsAllThree", 1, 0, 0x00000005, 0x80000005},
                      LayerCase{"Ni2OnLcdc1ClearsAllThree", 1, 2, 0x80000005, 0x00000005}),
    test::CaseName());

struct ClockCase {
    const char* name;
    int lcdc;
    uint32_t before;
    std::vector<uint32_t> writes;
};

// The sequence is clear, then source, then enable, each as its own write. LCDC1 has one more in
// front that drops only bit 28: 0xFFFFFFFF becomes 0xEFFFFFFF before source and divider are
// cleared. The order matters because the clock is off while its source changes.
class PixelClock : public Lcdc, public ::testing::WithParamInterface<ClockCase> {
protected:
    PixelClock() : Lcdc(board_with(GetParam().lcdc)) {}
};

TEST_P(PixelClock, EndsWithSource12Divider0AndTheClockOn)
{
    const ClockCase& c = GetParam();
    uint32_t pclk = c.lcdc ? kPclkLcd1 : kPclkLcd0;
    regs().poke(pclk, c.before);
    ASSERT_EQ(set_timing(timing_720p()), 0);
    // The whole list is compared without a mark(), so it depends on the poke above not being
    // recorded as a write. From zero, the clearing write still appears although it changes
    // nothing.
    EXPECT_EQ(writes_to(pclk), c.writes);
    uint32_t final_value = regs().peek(pclk);
    EXPECT_EQ(PCLK_SOURCE.get(final_value), 12u);
    EXPECT_EQ(PCLK_DIVIDER.get(final_value), 0u);
    EXPECT_EQ(final_value & PCLK_ENABLE, PCLK_ENABLE);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PixelClock,
    ::testing::Values(ClockCase{"Lcdc0", 0, 0xFFFFFFFF, {0xE0FFF000, 0xECFFF000, 0xFCFFF000}},
                      ClockCase{"Lcdc1StopsTheClockFirst", 1, 0xFFFFFFFF,
                                {0xEFFFFFFF, 0xE0FFF000, 0xECFFF000, 0xFCFFF000}},
                      ClockCase{"Lcdc0FromNothing", 0, 0x00000000, {0x00000000, 0x0C000000, 0x1C000000}}),
    test::CaseName());

// ---- output format at start ----

struct FormatCase {
    const char* name;
    ColorSpace space;
    uint32_t lctrl;  // from 0x00051401: format 5, bits 12 and 10, running
};

// RGB gives format 12 and clears bit 10, so 0x00051401 becomes 0x000C1001. Both YCbCr spaces give
// format 8 and leave bit 10 set, ending at 0x00081401. Bit 12 is kept in every case.
class OutputFormat : public Lcdc, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(OutputFormat, StartSetsTheControllerFormatFromTheColourSpace)
{
    const FormatCase& c = GetParam();
    ASSERT_EQ(set_u32(HDMI_IOC_SET_COLORSPACE, c.space), 0);
    // The preset comes after the colour space command, so the format change is measured from a
    // known value.
    regs().poke(kLcdc0 + kLctrl, 0x00051401);
    mark();
    ASSERT_EQ(command(HDMI_IOC_START), 0);
    // Three writes are expected: stopped with the old format, the new format still stopped, then
    // enabled. For RGB these are 0x00051400, 0x000C1000 and 0x000C1001.
    EXPECT_THAT(writes_to(kLcdc0 + kLctrl), ElementsAre(0x00051400u, c.lctrl & ~1u, c.lctrl));
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputFormat,
                         ::testing::Values(FormatCase{"Rgb", HDMI_CS_RGB, 0x000C1001},
                                           FormatCase{"Ycbcr444", HDMI_CS_YCBCR444, 0x00081401},
                                           FormatCase{"Ycbcr422", HDMI_CS_YCBCR422, 0x00081401}),
                         test::CaseName());

// ---- arguments that cannot be copied ----

TEST_F(Lcdc, TimingFromANullOrUnmappedPointerIsEfaultAndTouchesNothing)
{
    for (uintptr_t arg : {uintptr_t{0}, test::DriverTest::unmapped_address()}) {
        mark();
        EXPECT_EQ(command(HDMI_IOC_SET_LCDCTIMING, arg), -EFAULT);
        // Reads count here too: the record must be copied before the driver looks at any register,
        // even the one with the select bit.
        EXPECT_THAT(accesses(), IsEmpty());
    }
}

TEST_F(Lcdc, ATimingRecordReadableOnlyInPartTouchesNothing)
{
    // Only the last four bytes are out of reach. A copy that fails this late must still be refused
    // as a whole, with no register programmed from the part that did arrive.
    test::StraddlingBuffer partial(timing_720p(), sizeof(device_lcdc_timing_params) - 4);
    EXPECT_EQ(command(HDMI_IOC_SET_LCDCTIMING, partial.address()), -EFAULT);
    EXPECT_THAT(accesses(), IsEmpty());
}

}  // namespace
