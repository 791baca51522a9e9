// libhdmi's audio programming: the command sequence of an audio request,
// speaker allocation, audio mute and the read-back.
#include <fcntl.h>

#include <gmock/gmock.h>

#include "lib/hdmi/libhdmi.h"
#include "lib/sys.h"
#include "library_fixture.h"

using ::testing::ElementsAre;

namespace {

// Builds the request the tests vary: stereo, 48 kHz, 24-bit samples and left-justified I2S at 64
// fs. The argument checks below rely on these values, so a change here has to be carried into
// them.
HDMIAudioParameter audio_request(HDMIAudioPort port, AudioFormat format, HDMIASPType packet = HDMI_ASP)
{
    return {port, packet, format, CH_2, SF_48KHZ, WORD_24, {I2S_BPC_24, I2S_LEFT_JUSTIFIED, I2S_64FS}};
}

// The library is open before each test body starts. Opening adds nothing to the command log, which
// is why the expected sequences begin with the input being disabled.
class AudioTest : public test::LibraryTest {
protected:
    void SetUp() override { ASSERT_EQ(HDMIOpen(), 1); }

    // Every command the device answered was accepted.
    void expect_all_accepted()
    {
        for (const auto& answered : board().hdmi_commands())
            EXPECT_EQ(answered.result, 0) << std::hex << answered.cmd;
    }

    // Reads an argument as a 32-bit integer, the width used for enum and count values. Commands
    // that carry a single byte, such as the audio enable, need argument<uint8_t> instead.
    int32_t sent_value(uint32_t cmd) { return argument<int32_t>(cmd); }
};

// The order matters as much as the values: the input is disabled first, channel status and I2S
// format are set while it is off, the port is selected after that, and the packet settings come
// last.
TEST_F(AudioTest, AnI2sLinearPcmRequestSetsChannelStatusWordLengthsAndTheI2sFormat)
{
    HDMIAudioParameter audio = audio_request(I2S_PORT, LPCM_FORMAT);
    EXPECT_EQ(HDMISetAudioMode(&audio), 1);
    EXPECT_THAT(commands(),
                ElementsAre(AUDIO_IOC_DISABLE_INPUT, AUDIO_IOC_SET_SAMPLEFREQ, AUDIO_IOC_SET_CHANNELNUM,
                            AUDIO_IOC_SET_CODINGTYPE, AUDIO_IOC_SET_FORMATCODE, AUDIO_IOC_SET_WORDLENGTH,
                            AUDIO_IOC_SET_LPCMWORDLEN, AUDIO_IOC_UPDATE_CUV, AUDIO_IOC_SET_I2SPARAMETER,
                            AUDIO_IOC_SET_INPUTPORT, HDMI_IOC_SET_AUDIOCHANNELNUM, HDMI_IOC_SET_AUDIOSAMPLEFREQ,
                            HDMI_IOC_CLEAR_AUI_SAMPLEFREQ, HDMI_IOC_SET_AUDIOPACKETTYPE));
    expect_all_accepted();
    EXPECT_EQ(sent_value(AUDIO_IOC_SET_SAMPLEFREQ), SF_48KHZ);
    // The channel count goes out twice. The channel status command carries the plain number 2, and
    // the packet command further down carries the CH_2 enumerator.
    EXPECT_EQ(sent_value(AUDIO_IOC_SET_CHANNELNUM), 2);
    EXPECT_EQ(sent_value(AUDIO_IOC_SET_CODINGTYPE), CUV_LPCM);
    EXPECT_EQ(sent_value(AUDIO_IOC_SET_FORMATCODE), LPCM_FORMAT);
    // One sample size yields two arguments: the channel-status code here, and the size itself in
    // the next check.
    EXPECT_EQ(sent_value(AUDIO_IOC_SET_WORDLENGTH), CUV_WL_24_24);
    EXPECT_EQ(sent_value(AUDIO_IOC_SET_LPCMWORDLEN), WORD_24);
    auto i2s = argument<I2SParameter>(AUDIO_IOC_SET_I2SPARAMETER);
    EXPECT_EQ(i2s.bpc, I2S_BPC_24);
    EXPECT_EQ(i2s.format, I2S_LEFT_JUSTIFIED);
    EXPECT_EQ(i2s.clk, I2S_64FS);
    EXPECT_EQ(sent_value(AUDIO_IOC_SET_INPUTPORT), I2S_PORT);
    EXPECT_EQ(sent_value(HDMI_IOC_SET_AUDIOCHANNELNUM), CH_2);
    EXPECT_EQ(sent_value(HDMI_IOC_SET_AUDIOSAMPLEFREQ), SF_48KHZ);
    EXPECT_EQ(sent_value(HDMI_IOC_SET_AUDIOPACKETTYPE), HDMI_ASP);
}

// Same path as linear PCM without AUDIO_IOC_SET_WORDLENGTH and AUDIO_IOC_SET_LPCMWORDLEN, so 12
// commands instead of 14. The WORD_24 in the request is ignored, and the coding type becomes
// CUV_NLPCM.
TEST_F(AudioTest, AnI2sCompressedRequestSendsNoWordLength)
{
    HDMIAudioParameter audio = audio_request(I2S_PORT, DTS_FORMAT);
    EXPECT_EQ(HDMISetAudioMode(&audio), 1);
    EXPECT_THAT(commands(),
                ElementsAre(AUDIO_IOC_DISABLE_INPUT, AUDIO_IOC_SET_SAMPLEFREQ, AUDIO_IOC_SET_CHANNELNUM,
                            AUDIO_IOC_SET_CODINGTYPE, AUDIO_IOC_SET_FORMATCODE, AUDIO_IOC_UPDATE_CUV,
                            AUDIO_IOC_SET_I2SPARAMETER, AUDIO_IOC_SET_INPUTPORT, HDMI_IOC_SET_AUDIOCHANNELNUM,
                            HDMI_IOC_SET_AUDIOSAMPLEFREQ, HDMI_IOC_CLEAR_AUI_SAMPLEFREQ,
                            HDMI_IOC_SET_AUDIOPACKETTYPE));
    expect_all_accepted();
    EXPECT_EQ(sent_value(AUDIO_IOC_SET_CODINGTYPE), CUV_NLPCM);
}

// The S/PDIF port skips the channel status and I2S commands altogether. The format shows up only
// as the coding, where AC3 becomes SPDIF_NLPCM, and the packet settings follow as for I2S.
TEST_F(AudioTest, AnSpdifAc3RequestSetsOnlyTheExpectedCoding)
{
    HDMIAudioParameter audio = audio_request(SPDIF_PORT, AC3_FORMAT);
    EXPECT_EQ(HDMISetAudioMode(&audio), 1);
    EXPECT_THAT(commands(), ElementsAre(AUDIO_IOC_DISABLE_INPUT, AUDIO_IOC_SET_SPDIFCODING, AUDIO_IOC_SET_INPUTPORT,
                                        HDMI_IOC_SET_AUDIOCHANNELNUM, HDMI_IOC_SET_AUDIOSAMPLEFREQ,
                                        HDMI_IOC_CLEAR_AUI_SAMPLEFREQ, HDMI_IOC_SET_AUDIOPACKETTYPE));
    expect_all_accepted();
    EXPECT_EQ(sent_value(AUDIO_IOC_SET_SPDIFCODING), SPDIF_NLPCM);
    EXPECT_EQ(sent_value(AUDIO_IOC_SET_INPUTPORT), SPDIF_PORT);
}

// HDMI_IOC_CLEAR_AUI_SAMPLEFREQ is sent in the three HDMI_ASP sequences above and must be absent
// here. No coding or channel status command is expected between disabling the input and selecting
// the port either.
TEST_F(AudioTest, ADsdRequestWithDsdPacketsKeepsTheInfoFrameSampleFrequency)
{
    HDMIAudioParameter audio = audio_request(DSD_PORT, DSD_FORMAT, HDMI_DSD);
    EXPECT_EQ(HDMISetAudioMode(&audio), 1);
    EXPECT_THAT(commands(), ElementsAre(AUDIO_IOC_DISABLE_INPUT, AUDIO_IOC_SET_INPUTPORT, HDMI_IOC_SET_AUDIOCHANNELNUM,
                                        HDMI_IOC_SET_AUDIOSAMPLEFREQ, HDMI_IOC_SET_AUDIOPACKETTYPE));
    expect_all_accepted();
    EXPECT_EQ(sent_value(AUDIO_IOC_SET_INPUTPORT), DSD_PORT);
    EXPECT_EQ(sent_value(HDMI_IOC_SET_AUDIOPACKETTYPE), HDMI_DSD);
}

// The port is examined after the disable command has gone out, so a bad port still has an effect:
// the input is left disabled and no port is selected.
TEST_F(AudioTest, AnUnknownInputPortStopsTheInputAndFails)
{
    HDMIAudioParameter audio = audio_request(static_cast<HDMIAudioPort>(3), LPCM_FORMAT);
    EXPECT_EQ(HDMISetAudioMode(&audio), 0);
    EXPECT_THAT(commands(), ElementsAre(AUDIO_IOC_DISABLE_INPUT));
}

// The refused command is itself logged, so it is the last entry. Nothing is rolled back or
// resumed: AUDIO_IOC_SET_INPUTPORT is not reached, and the input disabled at the start stays that
// way.
TEST_F(AudioTest, ARefusedCommandEndsTheSequence)
{
    refuse(AUDIO_IOC_SET_CODINGTYPE);
    HDMIAudioParameter audio = audio_request(I2S_PORT, LPCM_FORMAT);
    EXPECT_EQ(HDMISetAudioMode(&audio), 0);
    EXPECT_EQ(commands().back(), AUDIO_IOC_SET_CODINGTYPE);
}

TEST_F(AudioTest, SampleSizesMapToIec60958WordLengthCodes)
{
    // Sample size -> channel-status word length: 16 to 19 bits in the 20-bit
    // family, 20 to 24 bits in the 24-bit family.
    const std::vector<std::pair<int, CUVWordLength>> cases = {
        {WORD_16, CUV_WL_20_16}, {WORD_17, CUV_WL_20_17}, {WORD_18, CUV_WL_20_18}, {WORD_19, CUV_WL_20_19},
        {WORD_20, CUV_WL_24_20}, {WORD_21, CUV_WL_24_21}, {WORD_22, CUV_WL_24_22}, {WORD_23, CUV_WL_24_23},
        {WORD_24, CUV_WL_24_24}, {9, CUV_WL_24_NOT_DEFINED},
    };
    // Each request sends either word-length command once, so the row number n is also the index of
    // that command's argument in the log.
    for (size_t n = 0; n < cases.size(); ++n) {
        HDMIAudioParameter audio = audio_request(I2S_PORT, LPCM_FORMAT);
        // The cast lets the table hold the bare 9 of its last row. That size is not rejected: the
        // request succeeds, the channel status gets CUV_WL_24_NOT_DEFINED, and the plain size
        // command still carries 9.
        audio.wordLength = static_cast<LPCM_WordLen>(cases[n].first);
        // This has to be an ASSERT: a request that stopped early could send fewer commands and
        // shift the index n for the rows after it.
        ASSERT_EQ(HDMISetAudioMode(&audio), 1) << cases[n].first;
        EXPECT_EQ(argument<int32_t>(AUDIO_IOC_SET_WORDLENGTH, n), cases[n].second) << cases[n].first;
        EXPECT_EQ(argument<int32_t>(AUDIO_IOC_SET_LPCMWORDLEN, n), cases[n].first);
    }
}

TEST_F(AudioTest, MuteSendsTheInverseAsTheAudioEnableByte)
{
    // Mutes 0, 1 and 2 must give enable bytes 1, 0 and 0. The 2 tells a logical inverse from a
    // bitwise or subtracting one, which would leave a non-zero byte and keep the sound on.
    for (unsigned char mute : {0, 1, 2})
        EXPECT_EQ(HDMISetAudioMute(mute), 1);
    EXPECT_EQ(argument<uint8_t>(HDMI_IOC_SET_AUDIOENABLE, 0), 1);
    EXPECT_EQ(argument<uint8_t>(HDMI_IOC_SET_AUDIOENABLE, 1), 0);
    EXPECT_EQ(argument<uint8_t>(HDMI_IOC_SET_AUDIOENABLE, 2), 0) << "any non-zero mute mutes";
}

TEST_F(AudioTest, TheSpeakerAllocationReadsBackAsSet)
{
    EXPECT_EQ(HDMISetSpeakerAllocation(0x13), 1);
    EXPECT_EQ(sent_value(HDMI_IOC_SET_SPEAKERALLOC), 0x13);
    // Starts at a value that differs from the code set, so a read-back that succeeds without
    // writing is noticed.
    int code = -1;
    EXPECT_EQ(HDMIGetSpeakerAllocation(&code), 1);
    EXPECT_EQ(code, 0x13);
}

// A test programs the device through program(), which marks the end of the log, then calls
// HDMIGetAudioMode. readback_commands() gives what was logged past the mark, and a record from
// marked() shows which fields were filled in.
class AudioReadBack : public AudioTest {
protected:
    // A record whose fields show whether the read-back wrote them.
    static HDMIAudioParameter marked()
    {
        // 77 differs from the values the tests expect to read, so a field that still holds 77 was
        // left untouched.
        return {static_cast<HDMIAudioPort>(77), static_cast<HDMIASPType>(77), static_cast<AudioFormat>(77),
                static_cast<ChannelNum>(77), static_cast<SamplingFreq>(77), static_cast<LPCM_WordLen>(77),
                {static_cast<I2SBitsPerChannel>(77), static_cast<I2SDataFormat>(77), static_cast<I2SClockPerFrame>(77)}};
    }

    // Index in commands() of the first entry after the latest programming. It has to be moved
    // again after any further command that is not part of the read-back.
    size_t first_readback = 0;

    void program(const HDMIAudioParameter& audio)
    {
        // In a helper, ASSERT returns from the helper alone. If programming fails, the mark keeps
        // its old value and the calling test carries on with the failure recorded.
        ASSERT_EQ(HDMISetAudioMode(&audio), 1);
        first_readback = commands().size();
    }

    std::vector<uint32_t> readback_commands() const
    {
        // Held in a local so that both iterators come from the same vector.
        auto all = commands();
        return {all.begin() + static_cast<long>(first_readback), all.end()};
    }
};

TEST_F(AudioReadBack, SpdifAndDsdInputsLeaveWordLengthAndI2sFormatAsGiven)
{
    // The log keeps growing over the two rounds. program() moves the mark each time, so the second
    // round does not see the first one's commands.
    for (HDMIAudioPort port : {SPDIF_PORT, DSD_PORT}) {
        HDMIAudioParameter audio = audio_request(port, AC3_FORMAT);
        // Six channels at 44.1 kHz instead of the defaults, to show that both values come back
        // through the packet queries although no channel status query is made for these ports.
        audio.channelNum = CH_6;
        audio.sampleFreq = SF_44KHZ;
        program(audio);
        HDMIAudioParameter out = marked();
        EXPECT_EQ(HDMIGetAudioMode(&out), 1);
        EXPECT_THAT(readback_commands(),
                    ElementsAre(AUDIO_IOC_GET_INPUTPORT, AUDIO_IOC_GET_FORMATCODE, HDMI_IOC_GET_AUDIOCHANNELNUM,
                                HDMI_IOC_GET_AUDIOSAMPLEFREQ, HDMI_IOC_GET_AUDIOPACKETTYPE));
        EXPECT_EQ(out.inputPort, port);
        EXPECT_EQ(out.outPacket, HDMI_ASP);
        EXPECT_EQ(out.channelNum, CH_6);
        EXPECT_EQ(out.sampleFreq, SF_44KHZ);
        // With these inputs no word-length or I2S query is sent, so the caller's own values must
        // survive. Code that reads such a record has to check the port before using these fields.
        EXPECT_EQ(out.wordLength, 77);
        EXPECT_EQ(out.i2sParam.bpc, 77);
        EXPECT_EQ(out.i2sParam.format, 77);
        EXPECT_EQ(out.i2sParam.clk, 77);
    }
}

// The I2S port adds the channel status and I2S queries. AUDIO_IOC_GET_LPCMWORDLEN is left out for
// a compressed format, so nine commands are expected where linear PCM needs ten, and wordLength
// keeps its 77.
TEST_F(AudioReadBack, ACompressedI2sInputLeavesTheWordLengthAsGiven)
{
    program(audio_request(I2S_PORT, AC3_FORMAT));
    HDMIAudioParameter out = marked();
    EXPECT_EQ(HDMIGetAudioMode(&out), 1);
    EXPECT_THAT(readback_commands(),
                ElementsAre(AUDIO_IOC_GET_INPUTPORT, AUDIO_IOC_GET_FORMATCODE, AUDIO_IOC_GET_SAMPLEFREQ,
                            AUDIO_IOC_GET_CHANNELNUM, AUDIO_IOC_GET_CODINGTYPE, AUDIO_IOC_GET_I2SPARAMETER,
                            HDMI_IOC_GET_AUDIOCHANNELNUM, HDMI_IOC_GET_AUDIOSAMPLEFREQ, HDMI_IOC_GET_AUDIOPACKETTYPE));
    EXPECT_EQ(out.formatCode, AC3_FORMAT);
    EXPECT_EQ(out.wordLength, 77);
    EXPECT_EQ(out.i2sParam.bpc, I2S_BPC_24);
    EXPECT_EQ(out.i2sParam.format, I2S_LEFT_JUSTIFIED);
    EXPECT_EQ(out.i2sParam.clk, I2S_64FS);
}

TEST_F(AudioReadBack, ChannelCountAndSampleFrequencyEndWithThePacketSettings)
{
    program(audio_request(I2S_PORT, LPCM_FORMAT));
    // The packets and InfoFrame set apart from the channel status.
    int fd = sys::open("/dev/hdmi", O_RDWR);
    ASSERT_GE(fd, 0);
    ChannelNum channels = CH_8;
    SamplingFreq frequency = SF_96KHZ;
    // Sent past the library, so the channel status still says two channels at 48 kHz while the
    // packets now say eight at 96 kHz. The two sources have to differ for the test to tell which
    // one ends up in the record.
    ASSERT_EQ(sys::ioctl(fd, HDMI_IOC_SET_AUDIOCHANNELNUM, &channels), 0);
    ASSERT_EQ(sys::ioctl(fd, HDMI_IOC_SET_AUDIOSAMPLEFREQ, &frequency), 0);
    sys::close(fd);
    // Moves the mark past the two direct commands, which would otherwise be taken for part of the
    // read-back.
    first_readback = commands().size();

    HDMIAudioParameter out = marked();
    EXPECT_EQ(HDMIGetAudioMode(&out), 1);
    EXPECT_THAT(readback_commands(),
                ElementsAre(AUDIO_IOC_GET_INPUTPORT, AUDIO_IOC_GET_FORMATCODE, AUDIO_IOC_GET_SAMPLEFREQ,
                            AUDIO_IOC_GET_CHANNELNUM, AUDIO_IOC_GET_CODINGTYPE, AUDIO_IOC_GET_LPCMWORDLEN,
                            AUDIO_IOC_GET_I2SPARAMETER, HDMI_IOC_GET_AUDIOCHANNELNUM, HDMI_IOC_GET_AUDIOSAMPLEFREQ,
                            HDMI_IOC_GET_AUDIOPACKETTYPE));
    EXPECT_EQ(out.inputPort, I2S_PORT);
    EXPECT_EQ(out.formatCode, LPCM_FORMAT);
    EXPECT_EQ(out.wordLength, WORD_24);
    // Both sources are queried, the packet settings after the channel status, and the later answer
    // is the one that stays: CH_8 and SF_96KHZ, not the CH_2 and SF_48KHZ programmed first.
    EXPECT_EQ(out.channelNum, CH_8);
    EXPECT_EQ(out.sampleFreq, SF_96KHZ);
}

}  // namespace
