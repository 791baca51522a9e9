// Audio records, enumerations and the audio command numbers of "/dev/hdmi":
// the whole 'a' family and the audio commands of the 'h' family.
//
// Shared with user space like hdmi.h; every enumeration is 4 bytes wide.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hdmi.h"
#include "ioctl_encoding.h"

// These values cross the ioctl boundary as plain numbers, so renumbering one breaks every program
// built with the earlier values.
enum HDMIAudioPort : int32_t {
    I2S_PORT = 0,
    SPDIF_PORT = 1,
    DSD_PORT = 2,
};

// No enumerator 0.
enum AudioFormat : int32_t {
    // LPCM is 1 here but 0 in CUVAudioCoding and SPDIFAudioCoding, so a value cannot be cast from
    // one enumeration to another.
    LPCM_FORMAT = 1,
    AC3_FORMAT = 2,
    MPEG1_FORMAT = 3,
    MP3_FORMAT = 4,
    MPEG2_FORMAT = 5,
    AAC_FORMAT = 6,
    DTS_FORMAT = 7,
    ATRAC_FORMAT = 8,
    DSD_FORMAT = 9,
    Dolby_Digital_Plus_FORMAT = 10,
    DTS_HD_FORMAT = 11,
    MAT_FORMAT = 12,
    DST_FORMAT = 13,
    WAM_Pro_FORMAT = 14,
};

// The value is the sample length in bits less 16: WORD_20 is 20 - 16 = 4.
enum LPCM_WordLen : int32_t {
    WORD_16 = 0,
    WORD_17 = 1,
    WORD_18 = 2,
    WORD_19 = 3,
    WORD_20 = 4,
    WORD_21 = 5,
    WORD_22 = 6,
    WORD_23 = 7,
    WORD_24 = 8,
};

// The 44.1 kHz family before 48 kHz, not in ascending order.
enum SamplingFreq : int32_t {
    SF_32KHZ = 0,
    SF_44KHZ = 1,
    SF_88KHZ = 2,
    SF_176KHZ = 3,
    // Since 48 kHz (4) sorts above 176.4 kHz (3), comparing two values does not compare their
    // rates; test for equality or use a switch.
    SF_48KHZ = 4,
    SF_96KHZ = 5,
    SF_192KHZ = 6,
};

// The value is the channel count.
enum ChannelNum : int32_t {
    CH_2 = 2,
    CH_3 = 3,
    CH_4 = 4,
    CH_5 = 5,
    CH_6 = 6,
    CH_7 = 7,
    CH_8 = 8,
};

enum CUVAudioCoding : int32_t {
    CUV_LPCM = 0,
    CUV_NLPCM = 1,
};

enum SPDIFAudioCoding : int32_t {
    SPDIF_LPCM = 0,
    SPDIF_NLPCM = 1,
};

// The value is the channel number.
enum CUVChannelNumber : int32_t {
    CUV_CH_UNDEFINED = 0,
    CUV_CH_01 = 1,
    CUV_CH_02 = 2,
    CUV_CH_03 = 3,
    CUV_CH_04 = 4,
    CUV_CH_05 = 5,
    CUV_CH_06 = 6,
    CUV_CH_07 = 7,
    CUV_CH_08 = 8,
    CUV_CH_09 = 9,
    CUV_CH_10 = 10,
    CUV_CH_11 = 11,
    CUV_CH_12 = 12,
    CUV_CH_13 = 13,
    CUV_CH_14 = 14,
    CUV_CH_15 = 15,
};

// Not in order of bit count.
enum CUVWordLength : int32_t {
    // Values 0 to 5 form the 20-bit group and 6 to 11 the 24-bit group, each starting with its own
    // "not defined" value.
    CUV_WL_20_NOT_DEFINED = 0,
    CUV_WL_20_16 = 1,
    CUV_WL_20_18 = 2,
    CUV_WL_20_19 = 3,
    CUV_WL_20_20 = 4,
    CUV_WL_20_17 = 5,
    CUV_WL_24_NOT_DEFINED = 6,
    // A 20-bit sample has a value in both groups, CUV_WL_20_20 = 4 and CUV_WL_24_20 = 7, so the
    // sample length alone does not determine the code.
    CUV_WL_24_20 = 7,
    CUV_WL_24_22 = 8,
    CUV_WL_24_23 = 9,
    CUV_WL_24_24 = 10,
    CUV_WL_24_21 = 11,
};

// A third numbering of sample lengths: 20 bits is 1 here, 4 in LPCM_WordLen, and 4 or 7 in
// CUVWordLength. Translate by name, never by value.
enum I2SBitsPerChannel : int32_t {
    I2S_BPC_16 = 0,
    I2S_BPC_20 = 1,
    I2S_BPC_24 = 2,
};

enum I2SDataFormat : int32_t {
    I2S_BASIC = 0,
    I2S_LEFT_JUSTIFIED = 1,
    I2S_RIGHT_JUSTIFIED = 2,
};

// Codes, not clock counts: 64 clocks per frame is 2. A frame holds two channels, so 24-bit samples
// need at least 2 * 24 = 48 clocks and do not fit I2S_32FS.
enum I2SClockPerFrame : int32_t {
    I2S_32FS = 0,
    I2S_48FS = 1,
    I2S_64FS = 2,
};

// The enumeration's size is part of each command number that carries it. A one-byte HDMIAudioPort
// would turn 0x40046100 into 0x40016100, which the command table does not know.
static_assert(sizeof(HDMIAudioPort) == 4 && sizeof(AudioFormat) == 4 && sizeof(LPCM_WordLen) == 4 &&
              sizeof(SamplingFreq) == 4 && sizeof(ChannelNum) == 4 && sizeof(CUVAudioCoding) == 4 &&
              sizeof(SPDIFAudioCoding) == 4 && sizeof(CUVChannelNumber) == 4 &&
              sizeof(CUVWordLength) == 4 && sizeof(I2SBitsPerChannel) == 4 &&
              sizeof(I2SDataFormat) == 4 && sizeof(I2SClockPerFrame) == 4);

struct I2SParameter {
    I2SBitsPerChannel bpc;
    I2SDataFormat format;
    I2SClockPerFrame clk;
};

// Three 4-byte fields without padding. Both sides of the ioctl must agree on this layout, as the
// record is passed whole.
static_assert(sizeof(I2SParameter) == 12);
static_assert(offsetof(I2SParameter, bpc) == 0);
static_assert(offsetof(I2SParameter, format) == 4);
static_assert(offsetof(I2SParameter, clk) == 8);

// The driver's record of the audio settings; the library's audio-mode argument
// has the same layout. The driver stores the CUVChannelNumber of
// AUDIO_IOC_SET_CHANNELNUM in channelNum.
struct HDMIAudioParameter {
    HDMIAudioPort inputPort;
    HDMIASPType outPacket;
    AudioFormat formatCode;
    // Can hold values that ChannelNum has no name for, such as CUV_CH_01 (1) or CUV_CH_UNDEFINED
    // (0), so a switch over it needs a default.
    ChannelNum channelNum;
    SamplingFreq sampleFreq;
    LPCM_WordLen wordLength;
    I2SParameter i2sParam;
};

// Six 4-byte fields make 24 bytes, and the 12 of I2SParameter follow at offset 24. A zero-filled
// record reads as I2S input, 32 kHz and 16-bit words, while its formatCode and channelNum of 0
// match no enumerator.
static_assert(sizeof(HDMIAudioParameter) == 36);
static_assert(offsetof(HDMIAudioParameter, inputPort) == 0);
static_assert(offsetof(HDMIAudioParameter, outPacket) == 4);
static_assert(offsetof(HDMIAudioParameter, formatCode) == 8);
static_assert(offsetof(HDMIAudioParameter, channelNum) == 12);
static_assert(offsetof(HDMIAudioParameter, sampleFreq) == 16);
static_assert(offsetof(HDMIAudioParameter, wordLength) == 20);
static_assert(offsetof(HDMIAudioParameter, i2sParam) == 24);

// Audio commands of family 'h'.
inline constexpr uint32_t HDMI_IOC_CLEAR_AUI_SAMPLEFREQ = hdmi_ioc::none('h', 8);
// The argument is a single byte. The same command encoded with a 4-byte type would be 0x40046813,
// a number the table does not hold, and would be answered -EINVAL.
inline constexpr uint32_t HDMI_IOC_SET_AUDIOENABLE = hdmi_ioc::write<uint8_t>('h', 19);
inline constexpr uint32_t HDMI_IOC_SET_AUDIOPACKETTYPE = hdmi_ioc::write<HDMIASPType>('h', 7);
// Shares index 8 with HDMI_IOC_CLEAR_AUI_SAMPLEFREQ; only the direction and size bits keep the two
// apart.
inline constexpr uint32_t HDMI_IOC_SET_AUDIOSAMPLEFREQ = hdmi_ioc::write<SamplingFreq>('h', 8);
inline constexpr uint32_t HDMI_IOC_SET_AUDIOCHANNELNUM = hdmi_ioc::write<ChannelNum>('h', 9);
inline constexpr uint32_t HDMI_IOC_SET_SPEAKERALLOC = hdmi_ioc::write<uint32_t>('h', 10);
// Encoded as a write, yet the driver writes the packet type back to the caller.
inline constexpr uint32_t HDMI_IOC_GET_AUDIOPACKETTYPE = hdmi_ioc::write<HDMIASPType>('h', 14);
// In this family the getters have indexes of their own: speaker allocation is set with 10 and read
// with 11, the channel count with 9 and 12, the sampling frequency with 8 and 13.
inline constexpr uint32_t HDMI_IOC_GET_SPEAKERALLOC = hdmi_ioc::read<uint32_t>('h', 11);
inline constexpr uint32_t HDMI_IOC_GET_AUDIOCHANNELNUM = hdmi_ioc::read<ChannelNum>('h', 12);
inline constexpr uint32_t HDMI_IOC_GET_AUDIOSAMPLEFREQ = hdmi_ioc::read<SamplingFreq>('h', 13);

static_assert(HDMI_IOC_CLEAR_AUI_SAMPLEFREQ == 0x00006808);
// Direction in the top two bits, then size, family letter and index: 0x40016813 is a write (1) of
// 1 byte, 'h' (0x68), index 0x13 = 19. The asserts catch a changed argument type or index at
// compile time, before the two sides disagree.
static_assert(HDMI_IOC_SET_AUDIOENABLE == 0x40016813);
static_assert(HDMI_IOC_SET_AUDIOPACKETTYPE == 0x40046807);
static_assert(HDMI_IOC_SET_AUDIOSAMPLEFREQ == 0x40046808);
static_assert(HDMI_IOC_SET_AUDIOCHANNELNUM == 0x40046809);
static_assert(HDMI_IOC_SET_SPEAKERALLOC == 0x4004680a);
static_assert(HDMI_IOC_GET_AUDIOPACKETTYPE == 0x4004680e);
static_assert(HDMI_IOC_GET_SPEAKERALLOC == 0x8004680b);
static_assert(HDMI_IOC_GET_AUDIOCHANNELNUM == 0x8004680c);
static_assert(HDMI_IOC_GET_AUDIOSAMPLEFREQ == 0x8004680d);

// Command family 'a'.
inline constexpr uint32_t AUDIO_IOC_UPDATE_CUV = hdmi_ioc::none('a', 0);
inline constexpr uint32_t AUDIO_IOC_RESET_CUV = hdmi_ioc::none('a', 1);
inline constexpr uint32_t AUDIO_IOC_DISABLE_INPUT = hdmi_ioc::none('a', 2);
// Indexes 0 to 2 are used again after the commands without an argument; the direction bits tell
// them apart, as in 0x00006100 and 0x40046100.
inline constexpr uint32_t AUDIO_IOC_SET_INPUTPORT = hdmi_ioc::write<HDMIAudioPort>('a', 0);
inline constexpr uint32_t AUDIO_IOC_SET_SAMPLEFREQ = hdmi_ioc::write<SamplingFreq>('a', 1);
inline constexpr uint32_t AUDIO_IOC_SET_CODINGTYPE = hdmi_ioc::write<CUVAudioCoding>('a', 2);
inline constexpr uint32_t AUDIO_IOC_SET_CHANNELNUM = hdmi_ioc::write<CUVChannelNumber>('a', 3);
inline constexpr uint32_t AUDIO_IOC_SET_WORDLENGTH = hdmi_ioc::write<CUVWordLength>('a', 4);
inline constexpr uint32_t AUDIO_IOC_SET_SPDIFCODING = hdmi_ioc::write<SPDIFAudioCoding>('a', 6);
inline constexpr uint32_t AUDIO_IOC_SET_FORMATCODE = hdmi_ioc::write<AudioFormat>('a', 7);
inline constexpr uint32_t AUDIO_IOC_SET_LPCMWORDLEN = hdmi_ioc::write<LPCM_WordLen>('a', 8);
inline constexpr uint32_t AUDIO_IOC_SET_I2SPARAMETER = hdmi_ioc::write<I2SParameter>('a', 5);
// Here a getter shares its setter's index and differs in direction: 0x40046101 sets the sampling
// frequency, 0x80046101 reads it. Indexes 4 and 6, the channel status word length and the S/PDIF
// coding, have no getter.
inline constexpr uint32_t AUDIO_IOC_GET_INPUTPORT = hdmi_ioc::read<HDMIAudioPort>('a', 0);
inline constexpr uint32_t AUDIO_IOC_GET_SAMPLEFREQ = hdmi_ioc::read<SamplingFreq>('a', 1);
inline constexpr uint32_t AUDIO_IOC_GET_CODINGTYPE = hdmi_ioc::read<CUVAudioCoding>('a', 2);
inline constexpr uint32_t AUDIO_IOC_GET_CHANNELNUM = hdmi_ioc::read<CUVChannelNumber>('a', 3);
inline constexpr uint32_t AUDIO_IOC_GET_FORMATCODE = hdmi_ioc::read<AudioFormat>('a', 7);
inline constexpr uint32_t AUDIO_IOC_GET_LPCMWORDLEN = hdmi_ioc::read<LPCM_WordLen>('a', 8);
inline constexpr uint32_t AUDIO_IOC_GET_I2SPARAMETER = hdmi_ioc::read<I2SParameter>('a', 5);

static_assert(AUDIO_IOC_UPDATE_CUV == 0x00006100);
static_assert(AUDIO_IOC_RESET_CUV == 0x00006101);
static_assert(AUDIO_IOC_DISABLE_INPUT == 0x00006102);
static_assert(AUDIO_IOC_SET_INPUTPORT == 0x40046100);
static_assert(AUDIO_IOC_SET_SAMPLEFREQ == 0x40046101);
static_assert(AUDIO_IOC_SET_CODINGTYPE == 0x40046102);
static_assert(AUDIO_IOC_SET_CHANNELNUM == 0x40046103);
static_assert(AUDIO_IOC_SET_WORDLENGTH == 0x40046104);
static_assert(AUDIO_IOC_SET_SPDIFCODING == 0x40046106);
static_assert(AUDIO_IOC_SET_FORMATCODE == 0x40046107);
static_assert(AUDIO_IOC_SET_LPCMWORDLEN == 0x40046108);
// The 0x0c is sizeof(I2SParameter), 12 bytes. A field added to that record changes this number and
// its getter's, so programs built with the old record would get -EINVAL.
static_assert(AUDIO_IOC_SET_I2SPARAMETER == 0x400c6105);
static_assert(AUDIO_IOC_GET_INPUTPORT == 0x80046100);
static_assert(AUDIO_IOC_GET_SAMPLEFREQ == 0x80046101);
static_assert(AUDIO_IOC_GET_CODINGTYPE == 0x80046102);
static_assert(AUDIO_IOC_GET_CHANNELNUM == 0x80046103);
static_assert(AUDIO_IOC_GET_FORMATCODE == 0x80046107);
static_assert(AUDIO_IOC_GET_LPCMWORDLEN == 0x80046108);
static_assert(AUDIO_IOC_GET_I2SPARAMETER == 0x800c6105);
