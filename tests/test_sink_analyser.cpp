// The display's side of the link: each check of the analysis on a board
// whose output was brought up by the library and then put in a state that
// breaks the rule, the analysis kept from the last start, and the standard
// timings the checks hold the link to.
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>

#include <gmock/gmock.h>

#include "case_name.h"
#include "driver_fixture.h"
#include "edid_builder.h"
#include "lib/hdmi/libhdmi.h"
#include "lib/hdmi/libiic.h"
#include "modules/hdmi/regs-hdmi.h"
#include "output_capture.h"
#include "sim/cea861_timings.h"
#include "sim/hotplug_line.h"
#include "sim/phy_bus.h"
#include "sim/sink_analyser.h"

namespace sim {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in namespace sim
// beside Finding. With it, a failed matcher shows severity and text in readable form.
void PrintTo(const Finding& finding, std::ostream* os) { *os << severity_text(finding.severity) << ": " << finding.text; }
}  // namespace sim

using ::testing::Contains;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// What the display declares, by part; the defaults make a 1080p HDMI
// television like the board's default sink.
struct Display {
    // False leaves out the vendor-specific data block only; the CEA extension with its audio and
    // video blocks stays.
    bool hdmi = true;
    // Bit 6 is basic audio, bit 5 YCbCr 4:4:4, bit 4 YCbCr 4:2:2. The cases use 0x40 to take both
    // YCbCr formats away and 0x30 to take basic audio away.
    uint8_t cea_flags = 0x70;       // basic audio, YCbCr 4:4:4 and 4:2:2
    // Bit 5 is 36 bits, bit 4 is 30 bits, bit 3 extends them to YCbCr 4:4:4. So 0x20 leaves 36
    // bits without 30, and 0x30 leaves both depths in RGB only.
    uint8_t deep_colour = 0x38;     // 36 and 30 bits, in YCbCr 4:4:4 too
    // In steps of 5 MHz. 1080p at 60 Hz in 36 bits needs 148.5 * 36 / 24 = 222.75 MHz, which just
    // fits 45 * 5 = 225 but not the 40 * 5 = 200 of the TMDS case.
    uint8_t max_tmds_5mhz = 45;     // 225 MHz
    // Lowest and highest field rate, lowest and highest line rate, highest pixel clock. The 15
    // means 150 MHz, just enough for the 148.5 MHz of the default output.
    test::Bytes range = {24, 75, 15, 80, 15};  // Hz, kHz, 10 MHz
    // Three bytes for each descriptor: the format code shifted left by 3 plus channels less one
    // (0x09 is format 1 with 2 channels), then the rates (bit 0 is 32 kHz, bit 1 is 44.1, bit 2 is
    // 48), then the sample sizes.
    test::Bytes sads = {0x09, 0x07, 0x07};     // L-PCM, 2 channels, 32-48 kHz, 16-24 bits
    // VICs 20 and 1 are absent on purpose of the cases VicNotDeclared and
    // ImpliedVic1OutsideTheLineRates; adding either here would make its case fail.
    test::Bytes vics = {16, 4, 31, 19, 5, 3, 18};
};

// Turns the declaration into EDID bytes. The 1080p60 detailed timing is written whatever vics
// holds, so a display that drops VIC 16 from the list still declares that timing; the field-rate
// case in kRangeCases depends on this.
test::Bytes edid_of(const Display& display)
{
    test::EdidBuilder edid;
    edid.descriptor(0, test::dtd(test::timing_1080p60()));
    edid.descriptor(1, test::display_descriptor(0xFD, display.range));
    size_t cea = edid.add_cea(3, display.cea_flags);
    edid.add_data_block(cea, test::data_block(test::kVideoBlock, display.vics));
    // An empty sads gives no audio block at all, rather than a block of length 0.
    if (!display.sads.empty())
        edid.add_data_block(cea, test::data_block(test::kAudioBlock, display.sads));
    // The payload starts with HDMI's registered identifier, 00-0C-03 with the low byte first. An
    // HDMI display is told from a DVI one by this block, so leaving it out is what makes the
    // display DVI.
    if (display.hdmi)
        edid.add_data_block(cea, test::data_block(test::kVendorBlock, {0x03, 0x0C, 0x00, 0x10, 0x00,
                                                                        display.deep_colour, display.max_tmds_5mhz}));
    return edid.bytes();
}

// What the library is asked to send.
struct Output {
    // Goes into the library twice in start(), as the mode call and in the video parameters, so
    // that the two agree. DVI also skips the audio setup.
    HDMIMode mode = HDMI;
    // VIC 16 in CEA-861. The expected texts that name VIC 16, 148.5 MHz or H active 1920 follow
    // from this default.
    VideoFormat format = v1920x1080p_60Hz;
    // Has to suit the format: the 640x480 case changes it to 4:3 together with the format.
    PixelAspectRatio aspect = HDMI_PIXEL_RATIO_16_9;
    ColorSpace colour = HDMI_CS_RGB;
    ColorDepth depth = HDMI_CD_24;
    // With I2S the expected clock regeneration finding names 44.1 kHz as the rate; the S/PDIF case
    // expects N to be judged without one, as the recommended N of no sample rate.
    HDMIAudioPort input = I2S_PORT;
};

// Fixture for all the tests that need a board. A test calls boot() first, then start(), then
// changes the board's state and reads findings(). The library under test keeps its state outside
// the fixture, so each test has to leave it closed for the next.
class SinkAnalysis : public ::testing::Test {
protected:
    // The body runs before the members are destroyed, so the library closes while board_ still
    // exists. It also runs after a failed assertion and in tests that never call start().
    ~SinkAnalysis() override
    {
        test::OutputCapture quiet;
        HDMIClose();
        IICClose();
    }

    // Without an argument the configuration's edid is empty and the board has its default sink.
    void boot(const std::optional<test::Bytes>& edid = std::nullopt)
    {
        sim::BoardConfig config = test::test_config();
        config.edid = edid;
        boot(std::move(config));
    }
    // Creates the board, which the accessors below dereference without a check: nothing else of
    // the fixture may be used before it.
    void boot(sim::BoardConfig config) { board_ = std::make_unique<sim::Board>(std::move(config)); }

    // The front end's sequence: mode, video, audio in HDMI mode, start.
    void start(const Output& output = {})
    {
        // Holds back what the library prints until the function returns.
        test::OutputCapture quiet;
        // ASSERT_ macros return from the enclosing function without a value, so start() has to be
        // void.
        ASSERT_EQ(HDMIOpen(), 1);
        HDMISetHDMIMode(output.mode);
        HDMIVideoParameter video{output.mode,  output.format, output.colour, output.depth, HDMI_COLORIMETRY_NO_DATA,
                                 output.aspect};
        ASSERT_EQ(HDMISetVideoMode(&video), 1);
        // A DVI link carries no audio, so the library is not asked for any; the DviWithAudio case
        // enables the packets by register instead.
        if (output.mode == HDMI) {
            // Two channels of 16-bit L-PCM at 44.1 kHz. The audio cases build on these values:
            // 44.1 kHz in their texts, and 6272 as the N that goes with it at 148.5 MHz.
            HDMIAudioParameter audio{output.input, HDMI_ASP, LPCM_FORMAT, CH_2, SF_44KHZ, WORD_16,
                                     {I2S_BPC_16, I2S_BASIC, I2S_64FS}};
            ASSERT_EQ(HDMISetAudioMode(&audio), 1);
        }
        // Comes last, when mode, video and audio are set: the start is the moment whose analysis
        // the board keeps.
        ASSERT_EQ(HDMIStart(), 1);
    }

    sim::Board& board() { return *board_; }
    sim::RegisterSpace& regs() { return board_->registers(); }
    // Analyses the registers as they stand at the call, not the analysis kept from the last start,
    // so changes made after start() show up.
    std::vector<sim::Finding> findings() { return board_->sink_analyser().now().findings; }

private:
    std::unique_ptr<sim::Board> board_;
};

// The reference for the cases below: the untouched defaults give no finding, so what a case
// reports comes from the one thing it changes.
TEST_F(SinkAnalysis, TheFrontEndsOutputOnTheDefaultSinkHasNoFindings)
{
    boot();
    start();
    sim::SinkAnalysis now = board().sink_analyser().now();
    // On failure the whole report is printed, not just the list of findings.
    EXPECT_THAT(now.findings, IsEmpty()) << sim::sink_report(now);
    EXPECT_EQ(now.link.signal, sim::Signal::hdmi);
    EXPECT_EQ(now.link.avi.vic, 16u);
    EXPECT_EQ(now.link.timing.pixel_clock_khz, 148500u);
    EXPECT_EQ(now.link.audio.channel_status.word_length_bits, 16u);
}

TEST_F(SinkAnalysis, TheDumpKeepsTheAnalysisOfTheLastStart)
{
    boot();
    start();
    {
        test::OutputCapture quiet;
        ASSERT_EQ(HDMIStop(), 1);
    }
    // The live view and the dump differ from here on: now() sees the stopped output, while the
    // dump still shows the analysis taken at the start.
    EXPECT_EQ(board().sink_analyser().now().link.signal, sim::Signal::off);
    nlohmann::json sink = board().dump()["sink"];
    EXPECT_EQ(sink["signal"], "HDMI");
    EXPECT_EQ(sink["findings"], nlohmann::json::array());

    // The next start is analysed as it then is.
    regs().poke(infoframe_byte(TX_AVI_INFOFRAME_DATA, 2), 0x18);
    {
        test::OutputCapture quiet;
        ASSERT_EQ(HDMIStart(), 1);
    }
    sink = board().dump()["sink"];
    // The byte poked while the output was stopped, 0x18, has picture aspect code 1 in bits 5 and
    // 4, which is 4:3. The VIC is still 16, a 16:9 format, and that is the one error.
    EXPECT_EQ(sink["avi"]["picture_aspect"], "4:3");
    // Exactly one, because the start computed the InfoFrame checksum over the poked byte. Being an
    // ASSERT, it also guards the index below.
    ASSERT_EQ(sink["findings"].size(), 1u);
    EXPECT_EQ(sink["findings"][0]["severity"], "error");
}

// One run, two displays: each start is checked against the display it went to.
TEST_F(SinkAnalysis, TheDumpKeepsEveryStartWithItsDisplay)
{
    boot();
    start();
    Display dvi;
    // The library stays in HDMI mode, so the second start sends HDMI signalling to a DVI display.
    dvi.hdmi = false;
    {
        test::OutputCapture quiet;
        ASSERT_EQ(HDMIStop(), 1);
        // Changed between stop and start, so that the second start is the first thing this display
        // receives.
        board().change_sink(edid_of(dvi));
        ASSERT_EQ(HDMIStart(), 1);
    }
    nlohmann::json dump = board().dump();
    // Ends the test before the entries are indexed if a start was not recorded.
    ASSERT_EQ(dump["starts"].size(), 2u);
    EXPECT_EQ(dump["starts"][0]["findings"], nlohmann::json::array());
    ASSERT_EQ(dump["starts"][1]["findings"].size(), 1u);
    EXPECT_THAT(dump["starts"][1]["findings"][0]["text"].get<std::string>(), HasSubstr("a DVI display"));
    // While the display is the one of the last start, sink is the same analysis as the newest
    // entry of starts.
    EXPECT_EQ(dump["sink"], dump["starts"][1]);

    // A display that has received nothing is shown as it is now.
    board().change_sink(edid_of(Display{}));
    // Changing the display adds no entry to starts; only a start does. The sink part falls back to
    // the live link, which is still running and suits the default display, so it has no findings.
    dump = board().dump();
    EXPECT_EQ(dump["starts"].size(), 2u);
    EXPECT_EQ(dump["sink"]["findings"], nlohmann::json::array());
    EXPECT_NE(dump["sink"], dump["starts"][1]);
}

TEST_F(SinkAnalysis, ABoardThatAnalysesNoStartShowsTheLinkOfTheMoment)
{
    sim::BoardConfig config = test::test_config();
    // With this off no start is kept, so the dump has only the live link to show: HDMI while
    // running, then off after the stop, where the test above still saw HDMI.
    config.analyse_starts = false;
    boot(std::move(config));
    start();
    EXPECT_FALSE(board().sink_analyser().at_last_start());
    EXPECT_EQ(board().dump()["sink"]["signal"], "HDMI");
    {
        test::OutputCapture quiet;
        ASSERT_EQ(HDMIStop(), 1);
    }
    EXPECT_EQ(board().dump()["sink"]["signal"], "off");
}

TEST_F(SinkAnalysis, AnOutputThatNeverStartedIsOffWithoutATiming)
{
    boot();
    nlohmann::json sink = board().dump()["sink"];
    EXPECT_EQ(sink["signal"], "off");
    EXPECT_EQ(sink["no_signal"], "output disabled");
    // With no timing programmed the back porch is reported as 0, together with the flag that says
    // not to read it as a timing.
    EXPECT_EQ(sink["timing"]["programmed"], false);
    EXPECT_EQ(sink["timing"]["h_back"], 0);
    EXPECT_THAT(sink["findings"][0]["text"].get<std::string>(), HasSubstr("The output is disabled"));
}

// The cable first, then the transmitter's power: the one reason the display sees.
TEST_F(SinkAnalysis, ARunningOutputReachesNoDisplayWithoutCableOrPower)
{
    boot();
    start();
    // Both reasons hold from here on: the cable is out and the transmitter is powered down. The
    // expectations below show that the cable wins.
    board().hotplug().set_cable(false);
    stpwrinfo info{};
    ASSERT_EQ(board().power_command(DEVICE_HDMI, PWR_CMD_OFF, &info), 0);
    sim::SinkAnalysis now = board().sink_analyser().now();
    EXPECT_EQ(now.link.signal, sim::Signal::off);
    EXPECT_EQ(sim::sink_json(now)["no_signal"], "no cable");
    // ElementsAre demands this finding and no other: with no signal at the display, the remaining
    // checks of the link add nothing.
    EXPECT_THAT(now.findings, ::testing::ElementsAre(sim::Finding{
                                  sim::Severity::error, "No cable is connected: the display receives no signal."}));

    // The power is still off, so putting the cable back uncovers the second reason.
    board().hotplug().set_cable(true);
    EXPECT_THAT(findings(), ::testing::ElementsAre(sim::Finding{
                                sim::Severity::error, "The transmitter is powered down: the display receives no signal."}));
}

TEST_F(SinkAnalysis, ARebootedBoardAnalysesItsNewSink)
{
    boot();
    sim::BoardConfig config = test::test_config();
    Display dvi;
    dvi.hdmi = false;
    config.edid = edid_of(dvi);
    // Rebooted before the library is opened. The default output then goes to the DVI display, and
    // the finding shows that the analysis uses the new EDID and not that of the first boot.
    board().reboot(std::move(config));
    start();
    EXPECT_THAT(findings(), Contains(Field(&sim::Finding::text, HasSubstr("without an HDMI vendor-specific data block"))));
}

TEST_F(SinkAnalysis, AChangedSinkHasReceivedNothingAndIsCheckedAgainstItsOwnEDID)
{
    boot();
    start();
    // Makes sure the finding expected later comes from the change of display and was not there
    // before.
    ASSERT_THAT(findings(), IsEmpty());
    Display dvi;
    dvi.hdmi = false;
    // The output keeps running, with no stop or start: the registers are unchanged and only the
    // display they are checked against differs.
    board().change_sink(edid_of(dvi));
    // The kept analysis belonged to the previous display, so it is dropped with it.
    EXPECT_FALSE(board().sink_analyser().at_last_start());
    EXPECT_FALSE(board().sink_analyser().sink().hdmi);
    EXPECT_THAT(findings(), Contains(Field(&sim::Finding::text, HasSubstr("without an HDMI vendor-specific data block"))));
}

TEST_F(SinkAnalysis, TheAudioChecksumCoversTheLevelShiftAsTheTransmitterSendsIt)
{
    boot();
    start();
    // The register takes the level shift as a plain number: 0x0F is read back below as 15.
    regs().poke(infoframe_byte(TX_AUDIO_INFOFRAME_DATA, 5), 0x0F);  // 15 dB
    {
        test::OutputCapture quiet;
        ASSERT_EQ(HDMISetAudioMute(0), 1);  // the driver recomputes the checksum
    }
    sim::SinkAnalysis now = board().sink_analyser().now();
    EXPECT_EQ(now.link.audio.infoframe.level_shift, 15u);
    // No findings means that the checksum the driver wrote and the one the analysis computes agree
    // with a level shift other than 0.
    EXPECT_THAT(now.findings, IsEmpty()) << sim::sink_report(now);
}

// ---- one case per check: a board state that breaks the rule ----

struct Violation {
    // Becomes part of the test's name, so it has to be unique in its table and made of letters and
    // digits, as GoogleTest requires.
    const char* name;
    // An empty {} in the table takes the defaults of Display, and likewise for the output below.
    Display display;
    Output output;
    // Null where the display or the requested output breaks the rule by itself.
    std::function<void(sim::Board&)> breaks;  // applied after the start
    sim::Severity severity;
    // Matched as a substring, so a case may give just the part of the text that matters.
    const char* finding;
};

// Sets the register directly, past the library, which therefore does not update what depends on
// it, such as an InfoFrame checksum.
void poke(sim::Board& board, uint32_t addr, uint32_t value) { board.registers().poke(addr, value); }
// Reads the register first so that its other bits keep what the library set; clear_bits does the
// same.
void set_bits(sim::Board& board, uint32_t addr, uint32_t bits) { poke(board, addr, board.registers().peek(addr) | bits); }
void clear_bits(sim::Board& board, uint32_t addr, uint32_t bits)
{
    poke(board, addr, board.registers().peek(addr) & ~bits);
}
// One write on the PHY's bus: the register, then its values.
void phy_write(sim::Board& board, std::vector<uint8_t> bytes)
{
    // The message points into bytes, which is taken by value so that the buffer is this function's
    // own and lives until the transfer is done.
    sim::I2cMessage message{sim::PhyBus::kAddress, false, bytes.data(), bytes.size()};
    ASSERT_EQ(board.phy_bus().bus().transfer({&message, 1}), 0);
}
// Data bytes count from 1, as in CEA-861: the cases use 1 for the colour space, 2 for the picture
// aspect, 4 for the VIC and 5 for pixel repetition.
uint32_t avi(unsigned n) { return infoframe_byte(TX_AVI_INFOFRAME_DATA, n); }
// Also counted from 1: 1 holds format and channel count, 2 the sample rate, 5 the level shift.
uint32_t aui(unsigned n) { return infoframe_byte(TX_AUDIO_INFOFRAME_DATA, n); }

// The driver computes the InfoFrame checksums again, so that only the rule
// under test is broken.
void restart(sim::Board&)
{
    // The board parameter goes unused; it is there so that the function fits the third parameter
    // of poke_then(). The same holds for audio_on_again().
    test::OutputCapture quiet;
    HDMIStart();
}
void audio_on_again(sim::Board&)
{
    // Unmuting makes the driver recompute the Audio InfoFrame's checksum, as restart() does for
    // the AVI InfoFrame.
    test::OutputCapture quiet;
    HDMISetAudioMute(0);
}

// The poke has to come before the call, so that the checksum is computed over the changed byte.
// The lambda captures by value because it runs long after this function has returned.
std::function<void(sim::Board&)> poke_then(uint32_t addr, uint32_t value, void (*then)(sim::Board&))
{
    return [=](sim::Board& board) {
        poke(board, addr, value);
        then(board);
    };
}
// For rules that need no new checksum, or where a stale one does no harm to the case, since
// SinkCheck accepts further findings.
std::function<void(sim::Board&)> poking(uint32_t addr, uint32_t value)
{
    return [=](sim::Board& board) { poke(board, addr, value); };
}

constexpr sim::Severity kError = sim::Severity::error;
constexpr sim::Severity kWarning = sim::Severity::warning;

// Starts from the default display, so a case names only what differs from it. asking() does the
// same for the output.
Display with(std::function<void(Display&)> change)
{
    Display display;
    change(display);
    return display;
}
Output asking(std::function<void(Output&)> change)
{
    Output output;
    change(output);
    return output;
}

// Each entry gives name, display, output, change after the start, severity and expected text. The
// cases change as little as possible from the defaults. Where an InfoFrame byte is poked,
// poke_then() renews the checksum: AviReservedBits pokes 0x10 into byte 5 and restarts, so the
// reserved bit is reported without a checksum error beside it.
const Violation kViolations[] = {
    // The link itself.
    {"OutputDisabled", {}, {}, [](sim::Board& b) { clear_bits(b, TX_CORE_CONTROL, TX_CORE_CONTROL_OUTPUT_ENABLE); },
     kError, "The output is disabled: the display receives no signal."},
    {"PhyNotReady", {}, {},
     [](sim::Board& b) { phy_write(b, {0x28, 0x00}); },
     kError, "The PHY is not ready"},
    {"PhyUnknownImage", {}, {},
     [](sim::Board& b) { phy_write(b, {0x10, 0x00}); },
     kError, "The PHY holds no configuration of its programming table"},
    {"LcdControllerStopped", {}, {}, [](sim::Board& b) { clear_bits(b, LCDC0_BASE + LCTRL, LCTRL_EN); }, kError,
     "LCD controller 0, which feeds the transmitter, is stopped"},
    {"PixelClockOff", {}, {}, [](sim::Board& b) { clear_bits(b, PCLK_LCD0, PCLK_ENABLE); }, kError,
     "The pixel clock of LCD controller 0 is switched off."},
    {"PixelClockSource", {}, {},
     [](sim::Board& b) { poke(b, PCLK_LCD0, (b.registers().peek(PCLK_LCD0) & ~PCLK_SOURCE.mask()) | PCLK_SOURCE.value(10)); },
     kError, "LCD controller 0 runs from clock source 10, not from the HDMI PHY's pixel clock"},
    {"PhyAndTransmitterDepthDisagree", {}, {}, poking(TX_DEEP_COLOR_CONTROL, TX_DEEP_COLOR_30), kError,
     "The PHY runs for 24-bit colour but the transmitter packs 30-bit colour."},
    {"DeepColourModeUnknown", {}, {}, poking(TX_DEEP_COLOR_CONTROL, 3), kError,
     "The deep-colour mode register names no colour depth."},
    {"BlueScreen", {}, {}, [](sim::Board& b) { set_bits(b, TX_CORE_CONTROL, TX_CORE_CONTROL_BLUE_SCREEN); }, kWarning,
     "Blue screen is on"},
    {"AvMute", {}, {},
     [](sim::Board& b) {
         // Setting the flag is not enough: the General Control Packet has to be sent as well for
         // it to reach the display, hence the second write.
         poke(b, TX_GCP_BYTE0, TX_GCP_SET_AVMUTE);
         poke(b, TX_GCP_CONTROL, TX_GCP_CONTROL_SEND);
     },
     kWarning, "AV mute is set"},

    // The AVI InfoFrame and the format it announces.
    {"AviNotSent", {}, {}, poking(TX_AVI_INFOFRAME_CONTROL, TX_INFOFRAME_OFF), kError,
     "No AVI InfoFrame is sent on the HDMI link."},
    {"AviChecksum", {}, {},
     [](sim::Board& b) { poke(b, TX_AVI_INFOFRAME_CHECKSUM, b.registers().peek(TX_AVI_INFOFRAME_CHECKSUM) ^ 1); },
     kError, "The AVI InfoFrame's checksum is"},
    {"AviReservedBits", {}, {}, poke_then(avi(5), 0x10, restart), kWarning,
     "The AVI InfoFrame sets reserved bits (data byte 5: 0x10)."},
    {"AviReservedColourSpace", {}, {}, poke_then(avi(1), 0x60, restart), kError,
     "The AVI InfoFrame announces the reserved colour space code 3."},
    {"AviColourSpaceIsNotTheLinks", {}, {}, poking(avi(1), 0x40), kError,
     "The AVI InfoFrame announces YCbCr 4:4:4 but the link carries RGB."},
    {"AviWithoutVic", {}, {}, poke_then(avi(4), 0, restart), kWarning, "The AVI InfoFrame announces no VIC"},
    {"VicBeyondVersion2", {}, {}, poke_then(avi(4), 93, restart), kError,
     "VIC 93 needs AVI InfoFrame version 3; the transmitter sends version 2."},
    {"VicUnknown", {}, {}, poke_then(avi(4), 60, restart), kWarning,
     "VIC 60 is not one of the CEA-861-D formats 1 to 59."},
    {"TimingOfAnotherVic", {}, {}, poke_then(avi(4), 4, restart), kError,
     "The timing is not the CEA-861 timing of VIC 4: H active 1920 (1280), H front porch 88 (110), H sync 44 (40), "
     "H back porch 148 (220), V active 1080 (720), V front porch 4 (5), V back porch 36 (20), pixel clock "
     "148.5 MHz (74.25 MHz)."},
    {"SyncPolarity", {}, {}, poking(TX_SYNC_POLARITY, TX_SYNC_POLARITY_NEGATIVE), kError,
     "The timing is not the CEA-861 timing of VIC 16: V sync negative."},
    {"SecondField", {}, asking([](Output& o) { o.format = v1920x1080i_60Hz; }),
     poking(TX_V_SYNC_GEN2, 0x3B), kError,  // field 2's sync ends two lines late
     "The timing is not the CEA-861 timing of VIC 5: field 2 V sync 7 (5), field 2 V back porch 14 (16)."},
    {"PictureAspectOfAnotherVic", {}, {}, poke_then(avi(2), 0x18, restart), kError,
     "The AVI InfoFrame announces a 4:3 picture but VIC 16 is 16:9."},
    {"NoPictureAspect", {}, {}, poke_then(avi(2), 0x08, restart), kWarning,
     "The AVI InfoFrame announces no picture aspect; VIC 16 is 16:9."},
    {"RepetitionTheVicDoesNotAllow", {}, {},
     [](sim::Board& b) {
         // The transmitter repeats and the InfoFrame says so, which leaves VIC 16 itself as the
         // rule that is broken. RepetitionNotAnnounced sets just the transmitter's bit and gets
         // the mismatch instead.
         set_bits(b, TX_PIXEL_CONTROL, TX_PIXEL_REPETITION_TWICE);
         poke(b, avi(5), 1);
         restart(b);
     },
     kError, "VIC 16 does not allow pixel repetition code 1."},
    {"RepetitionNotAnnounced", {}, {},
     [](sim::Board& b) { set_bits(b, TX_PIXEL_CONTROL, TX_PIXEL_REPETITION_TWICE); }, kError,
     "The AVI InfoFrame announces pixel repetition code 0 but the transmitter repeats with code 1."},

    // Deep colour and the General Control Packet.
    {"DeepColourWithoutGcp", {}, asking([](Output& o) { o.depth = HDMI_CD_30; }),
     poking(TX_GCP_CONTROL, TX_GCP_CONTROL_OFF), kError,
     "The link packs 30-bit colour but sends no General Control Packet to say so."},
    {"GcpDepthIsNotTheLinks", {}, asking([](Output& o) { o.depth = HDMI_CD_30; }), poking(TX_GCP_BYTE1, 6), kError,
     "The General Control Packet announces 36-bit colour but the link packs 30-bit colour."},

    // DVI.
    {"DviWithAvi", {}, asking([](Output& o) { o.mode = DVI; }), poking(TX_AVI_INFOFRAME_CONTROL, TX_INFOFRAME_SEND),
     kError, "A DVI link carries no InfoFrame, but the AVI InfoFrame is sent."},
    {"DviWithAudioInfoFrame", {}, asking([](Output& o) { o.mode = DVI; }),
     poking(TX_AUDIO_INFOFRAME_CONTROL, TX_INFOFRAME_SEND), kError,
     "A DVI link carries no InfoFrame, but the Audio InfoFrame is sent."},
    {"DviWithGcp", {}, asking([](Output& o) { o.mode = DVI; }), poking(TX_GCP_CONTROL, TX_GCP_CONTROL_SEND), kError,
     "A DVI link carries no data island, but the General Control Packet is sent."},
    {"DviWithAudio", {}, asking([](Output& o) { o.mode = DVI; }),
     [](sim::Board& b) { set_bits(b, TX_CORE_CONTROL, TX_CORE_CONTROL_AUDIO_ENABLE); }, kError,
     "A DVI link carries no audio, but audio packets are enabled."},
    {"DviInYcbcr", {}, asking([](Output& o) {
         // Asked of the library itself, with nothing poked afterwards: it accepts the combination,
         // and the analysis has to find it. DviInDeepColour works the same way.
         o.mode = DVI;
         o.colour = HDMI_CS_YCBCR444;
     }),
     nullptr, kError, "A DVI link carries RGB only, but this one carries YCbCr 4:4:4."},
    {"DviInDeepColour", {}, asking([](Output& o) {
         o.mode = DVI;
         o.depth = HDMI_CD_36;
     }),
     nullptr, kError, "A DVI link carries 24-bit colour only, but this one packs 36-bit colour."},

    // Audio, its clock regeneration, InfoFrame and channel status.
    {"AudioWithoutClockRegeneration", {}, {}, poking(TX_CLOCK_REGEN_CONTROL, TX_CLOCK_REGEN_OFF), kError,
     "Audio packets are sent without audio clock regeneration"},
    {"AudioWithoutInfoFrame", {}, {}, poking(TX_AUDIO_INFOFRAME_CONTROL, TX_INFOFRAME_OFF), kError,
     "Audio is sent without an Audio InfoFrame."},
    {"AudioInfoFrameChecksum", {}, {}, poking(TX_AUDIO_INFOFRAME_CHECKSUM, 0), kError,
     "The Audio InfoFrame's checksum is 0x00; its bytes need"},
    {"AudioInfoFrameReservedBits", {}, {}, poke_then(aui(6), 1, audio_on_again), kWarning,
     "The Audio InfoFrame sets reserved bits (data byte 6: 0x01)."},
    {"InfoFrameAndChannelStatusRates", {}, {}, poke_then(aui(2), 0x0C, audio_on_again), kError,
     "The Audio InfoFrame says 48 kHz but the channel status says 44.1 kHz."},
    {"AcrNForAnotherRate", {}, {},
     [](sim::Board& b) {
         // N is spread over byte registers with the low byte first: 6144 is 0x1800, so 0x00 goes
         // here and 0x18 into the next. The 6272 it replaces is 0x1880. In the S/PDIF case below,
         // 0x88 as the low byte makes 0x1888, which is 6280.
         poke(b, TX_CLOCK_REGEN_N, 0x00);  // 6144, the N of 48 kHz
         poke(b, image_register(TX_CLOCK_REGEN_N, 1), 0x18);
     },
     kError, "ACR N is 6144, not the HDMI-recommended 6272 for 44.1 kHz at 148.5 MHz."},
    {"AcrNOfNoRate", {}, asking([](Output& o) { o.input = SPDIF_PORT; }), poking(TX_CLOCK_REGEN_N, 0x88), kError,
     "ACR N 6280 is the HDMI-recommended N of no sample rate at 148.5 MHz."},

    // Against what the display declares.
    {"HdmiToADviDisplay", with([](Display& d) { d.hdmi = false; }), {}, nullptr, kError,
     "HDMI signalling goes to a display without an HDMI vendor-specific data block, a DVI display."},
    {"VicNotDeclared", {}, asking([](Output& o) { o.format = v1920x1080i_50Hz; }), nullptr, kWarning,
     "The display declares neither VIC 20 nor a detailed timing like it."},
    {"Ycbcr444NotDeclared", with([](Display& d) { d.cea_flags = 0x40; }),
     asking([](Output& o) { o.colour = HDMI_CS_YCBCR444; }), nullptr, kError,
     "The display does not declare YCbCr 4:4:4."},
    {"Ycbcr422NotDeclared", with([](Display& d) { d.cea_flags = 0x40; }),
     asking([](Output& o) { o.colour = HDMI_CS_YCBCR422; }), nullptr, kError,
     "The display does not declare YCbCr 4:2:2."},
    {"DeepColourNotDeclared", with([](Display& d) { d.deep_colour = 0x20; }),
     asking([](Output& o) { o.depth = HDMI_CD_30; }), nullptr, kError, "The display does not declare 30-bit colour."},
    {"DeepColourInYcbcrNotDeclared", with([](Display& d) { d.deep_colour = 0x30; }), asking([](Output& o) {
         // 36 bits is declared, and so is YCbCr 4:4:4; only bit 3 of deep_colour, which allows the
         // two together, is missing from 0x30.
         o.depth = HDMI_CD_36;
         o.colour = HDMI_CS_YCBCR444;
     }),
     nullptr, kError, "The display does not declare deep colour in YCbCr 4:4:4."},
    {"TmdsClockAboveTheDisplaysMaximum", with([](Display& d) { d.max_tmds_5mhz = 40; }),
     asking([](Output& o) { o.depth = HDMI_CD_36; }), nullptr, kError,
     "The TMDS clock of 222.75 MHz is above the display's maximum of 200 MHz."},
    {"NoAudioDeclared", with([](Display& d) {
         // Both have to go: without descriptors, the basic audio flag alone would still declare
         // 2-channel L-PCM.
         d.sads.clear();
         d.cea_flags = 0x30;
     }),
     {}, nullptr, kError, "The display declares no audio, neither short audio descriptors nor basic audio"},
    {"AudioFormatNotDeclared", {}, {}, poke_then(aui(1), 0x21, audio_on_again), kError,
     "The display declares no AC-3 audio."},
    {"MoreChannelsThanDeclared", {}, {}, poke_then(aui(1), 0x07, audio_on_again), kError,
     "The display takes L-PCM with at most 2 channels, not 8."},
    {"RateNotDeclared", with([](Display& d) {
         // The rates byte 0x05 is 32 and 48 kHz without 44.1. Basic audio is taken away too, since
         // it would cover 44.1 kHz, as the case BesideLpcmWithout44k1 shows.
         d.sads = {0x09, 0x05, 0x07};
         d.cea_flags = 0x30;
     }),
     {}, nullptr, kError,
     "The display does not take 2-channel L-PCM at 44.1 kHz."},
    {"RateBeyondBasicAudio", with([](Display& d) { d.sads.clear(); }), {},
     [](sim::Board& b) {
         // N follows the rate so that clock regeneration stays right for it: 128 * 96 = 12288,
         // which is 0x3000, low byte 0x00 and next byte 0x30.
         poke(b, channel_status_byte(3), 0xA);  // 96 kHz
         poke(b, TX_CLOCK_REGEN_N, 0x00);       // 12288, its N
         poke(b, image_register(TX_CLOCK_REGEN_N, 1), 0x30);
     },
     kError, "The display does not take 2-channel L-PCM at 96 kHz."},
};

// SinkAnalysis is a plain fixture for the TEST_F tests, so the parameter comes in through
// WithParamInterface. RangeCheck and BasicAudio are built the same way.
class SinkCheck : public SinkAnalysis, public ::testing::WithParamInterface<Violation> {};

TEST_P(SinkCheck, FindsTheBrokenRule)
{
    const Violation& v = GetParam();
    boot(edid_of(v.display));
    start(v.output);
    // Calling an empty std::function throws, so the cases with nullptr are skipped here.
    if (v.breaks)
        v.breaks(board());
    sim::SinkAnalysis now = board().sink_analyser().now();
    // Contains, not ElementsAre: one broken state may give more than one finding.
    // AviColourSpaceIsNotTheLinks, for example, changes a byte without renewing the checksum.
    EXPECT_THAT(now.findings, Contains(::testing::AllOf(Field(&sim::Finding::severity, v.severity),
                                                        Field(&sim::Finding::text, HasSubstr(v.finding)))))
        << sim::sink_report(now);
}

INSTANTIATE_TEST_SUITE_P(Checks, SinkCheck, ::testing::ValuesIn(kViolations),
                         test::CaseName());

// ---- the range limits: the output's choice, or the display's own contradiction ----

struct RangeCase {
    const char* name;
    // These cases have no change after the start: the display's range and the chosen format are
    // enough.
    Display display;
    Output output;
    // A warning where the display lists the timing that its own range excludes, an error where it
    // does not and the choice is the output's.
    sim::Severity severity;
    // Compared as a whole, unlike the substring in Violation, so it has to be the complete text.
    const char* finding;  // the one finding about the range
};

// The first cases send the default 1080p60 to a display that lists it: 148.5 MHz is above 10 * 10
// = 100 MHz, and its line rate, 148.5 MHz / 2200 pixels = 67.5 kHz, is above 60.
const RangeCase kRangeCases[] = {
    {"ListedVicAboveThePixelClockLimit", with([](Display& d) { d.range = {24, 75, 15, 80, 10}; }), {}, kWarning,
     "The display's EDID contradicts itself: it lists VIC 16, whose pixel clock of 148.5 MHz is above the "
     "display's range limit of 100 MHz."},
    {"ListedVicOutsideTheLineRates", with([](Display& d) { d.range = {24, 75, 15, 60, 15}; }), {}, kWarning,
     "The display's EDID contradicts itself: it lists VIC 16, whose line rate of 67.5 kHz is outside the display's "
     "range of 15 to 60 kHz."},
    {"ListedDetailedTimingOutsideTheFieldRates", with([](Display& d) {
         // Field rates of exactly 50 Hz exclude 60 Hz. With VIC 16 gone from the list below, only
         // the detailed timing that edid_of() writes still declares 1080p60, and the text says so.
         d.range = {50, 50, 15, 80, 15};
         d.vics = {4};
     }),
     {}, kWarning,
     "The display's EDID contradicts itself: it lists VIC 16 as a detailed timing, whose field rate of 60 Hz is "
     "outside the display's range of 50 to 50 Hz."},
    {"UnlistedChoiceAboveThePixelClockLimit", with([](Display& d) {
         // 7 means 70 MHz, below the 74.25 MHz of 720p60. With only VIC 16 listed, the display
         // never offered 720p60, so this is an error.
         d.range = {24, 75, 15, 80, 7};
         d.vics = {16};
     }),
     asking([](Output& o) { o.format = v1280x720p_60Hz; }), kError,
     "The pixel clock of 74.25 MHz is above the display's range limit of 70 MHz."},
    {"UnlistedChoiceOutsideTheLineRates", with([](Display& d) {
         // The lowest line rate is raised to 50 kHz; 720p60 runs at 74.25 MHz / 1650 pixels = 45
         // kHz, so it falls below the range.
         d.range = {24, 75, 50, 80, 15};
         d.vics = {16};
     }),
     asking([](Output& o) { o.format = v1280x720p_60Hz; }), kError,
     "The line rate of 45 kHz is outside the display's range of 50 to 80 kHz."},
    // 640x480 every display takes, but one whose range excludes it and
    // that does not list it has not contradicted itself.
    {"ImpliedVic1OutsideTheLineRates", with([](Display& d) { d.range = {24, 75, 35, 80, 15}; }), asking([](Output& o) {
         // The default list has no VIC 1, so the display does not contradict itself and 31.5 kHz
         // below the minimum of 35 is an error.
         o.mode = DVI;
         o.format = v640x480p_60Hz;
         o.aspect = HDMI_PIXEL_RATIO_4_3;
     }),
     kError, "The line rate of 31.5 kHz is outside the display's range of 35 to 80 kHz."},
};

// Lets GoogleTest show the parameter by its name instead of a dump of the struct's bytes.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class RangeCheck : public SinkAnalysis, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeCheck, IsAnErrorOnlyWhereTheDisplayDoesNotListTheTiming)
{
    const RangeCase& c = GetParam();
    boot(edid_of(c.display));
    start(c.output);
    sim::SinkAnalysis now = board().sink_analyser().now();
    // Picks out the range findings by the word they all contain. Other checks may add their own,
    // since the shortened VIC lists can leave the chosen format undeclared.
    std::vector<sim::Finding> about_range;
    for (const sim::Finding& finding : now.findings)
        if (finding.text.find("range") != std::string::npos)
            about_range.push_back(finding);
    // Exactly one: a listed timing gets the warning and not the error as well.
    EXPECT_THAT(about_range, ::testing::ElementsAre(sim::Finding{c.severity, c.finding})) << sim::sink_report(now);
}

INSTANTIATE_TEST_SUITE_P(Checks, RangeCheck, ::testing::ValuesIn(kRangeCases),
                         test::CaseName());

// Basic audio is 2-channel L-PCM at 32, 44.1 and 48 kHz beside whatever
// the short audio descriptors declare: 2-channel 44.1 kHz L-PCM is taken.
struct AudioCase {
    const char* name;
    // Replaces the default descriptors; the flags keep 0x70, so basic audio stays declared in each
    // case.
    test::Bytes sads;
};

// None of these descriptors covers the default output by itself: AC-3 only, L-PCM with one
// channel, and L-PCM whose rates byte 0x05 lacks 44.1 kHz. Basic audio has to make up for it.
const AudioCase kBasicAudioCases[] = {
    {"BesideAc3Only", {0x15, 0x07, 0x50}},
    {"BesideOneChannelLpcm", {0x08, 0x07, 0x07}},
    {"BesideLpcmWithout44k1", {0x09, 0x05, 0x07}},
};

void PrintTo(const AudioCase& c, std::ostream* os) { *os << c.name; }

class BasicAudio : public SinkAnalysis, public ::testing::WithParamInterface<AudioCase> {};

TEST_P(BasicAudio, DeclaresTwoChannelLpcmAt44k1)
{
    Display display;
    display.sads = GetParam().sads;
    boot(edid_of(display));
    start();
    sim::SinkAnalysis now = board().sink_analyser().now();
    // No finding of any kind: a check that looked at the descriptors alone would report the
    // format, the channels or the rate here.
    EXPECT_THAT(now.findings, IsEmpty()) << sim::sink_report(now);
}

INSTANTIATE_TEST_SUITE_P(Checks, BasicAudio, ::testing::ValuesIn(kBasicAudioCases),
                         test::CaseName());

// ---- the standard's timings ----

// edid-decode's account of VICs, each a block like
//   VIC  16:  1920x1080   60.000000 Hz  16:9     67.500 kHz    148.500000 MHz
//                Hfront   88 Hsync  44 Hback  148 Hpol P
//                Vfront    4 Vsync   5 Vback   36 Vpol P
// (interlaced formats add a line for field 2).
std::vector<std::string> edid_decode_vics(unsigned first, unsigned last)
{
    // One run is asked for all the VICs, and its output is cut into blocks afterwards.
    std::string command = "edid-decode";
    for (unsigned vic = first; vic <= last; ++vic)
        command += " --vic " + std::to_string(vic);
    std::string out;
    // Error output is discarded. If the tool is absent or fails to answer, the text stays empty
    // and so does the result, which the caller notices by the count.
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    std::vector<std::string> blocks;
    // Each block runs from one "VIC" to the next; text before the first is dropped. The search for
    // the next starts at at + 1 so that it does not find the same one again, and the last block
    // reaches to the end.
    for (size_t at = out.find("VIC"); at != std::string::npos;) {
        size_t next = out.find("VIC", at + 1);
        blocks.push_back(out.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return blocks;
}

TEST(Cea861Timings, AreTheStandardsAsEdidDecodeGivesThem)
{
    std::vector<std::string> blocks = edid_decode_vics(1, 59);
    // Ends the test if the tool gave nothing or split differently, so that the loop cannot pass by
    // having nothing to compare.
    ASSERT_EQ(blocks.size(), 59u) << "edid-decode (Debian package edid-decode) answers --vic";
    // Groups: VIC, width, height, an "i" if interlaced, aspect and pixel clock. Field and line
    // rate are matched but not compared.
    const std::regex line(R"(VIC\s+(\d+):\s+(\d+)x(\d+)(i?)\s+[\d.]+ Hz\s+(\d+:\d+)\s+[\d.]+ kHz\s+([\d.]+) MHz)");
    const std::regex h(R"(Hfront\s+(\d+) Hsync\s+(\d+) Hback\s+(\d+) Hpol (\w))");
    // An interlaced block has a second such line for field 2; regex_search stops at the first, so
    // field 1 is what gets compared.
    const std::regex v(R"(Vfront\s+(\d+) Vsync\s+(\d+) Vback\s+(\d+) Vpol (\w))");
    for (const std::string& text : blocks) {
        // The matches refer into text and do not copy it, so they are valid only while this
        // block's string lives.
        std::smatch m, hm, vm;
        ASSERT_TRUE(std::regex_search(text, m, line)) << text;
        ASSERT_TRUE(std::regex_search(text, hm, h)) << text;
        ASSERT_TRUE(std::regex_search(text, vm, v)) << text;
        unsigned vic = static_cast<unsigned>(std::stoul(m[1]));
        // Names the VIC in each failure below, which would otherwise show only two numbers.
        SCOPED_TRACE("VIC " + std::to_string(vic));
        const sim::Cea861Timing* t = sim::cea861_timing(vic);
        // An ASSERT because the lines below read through the pointer.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->vic, vic);
        EXPECT_EQ(t->h_active, std::stoul(m[2]));
        EXPECT_EQ(t->v_active, std::stoul(m[3]));
        EXPECT_EQ(t->interlaced, m[4] == "i");
        EXPECT_EQ(t->aspect == sim::PictureAspect::aspect_4_3 ? "4:3" : "16:9", m[5].str());
        // The tool prints MHz and the table holds kHz. Rounding is needed because a product such
        // as 25.175 * 1000 may land just under the whole number, and a plain cast would cut it to
        // one less.
        EXPECT_EQ(t->pixel_clock_khz, static_cast<unsigned>(std::lround(std::stod(m[6]) * 1000)));
        EXPECT_EQ(t->h_front, std::stoul(hm[1]));
        EXPECT_EQ(t->h_sync, std::stoul(hm[2]));
        EXPECT_EQ(t->h_back, std::stoul(hm[3]));
        EXPECT_EQ(t->h_sync_positive, hm[4] == "P");
        EXPECT_EQ(t->v_front, std::stoul(vm[1]));
        EXPECT_EQ(t->v_sync, std::stoul(vm[2]));
        EXPECT_EQ(t->v_back, std::stoul(vm[3]));
        EXPECT_EQ(t->v_sync_positive, vm[4] == "P");
    }
    // The table covers VICs 1 to 59; the numbers just outside on both ends have to give a null
    // pointer, not a neighbouring entry.
    EXPECT_EQ(sim::cea861_timing(0), nullptr);
    EXPECT_EQ(sim::cea861_timing(60), nullptr);
}

}  // namespace
