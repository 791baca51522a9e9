// The "/dev/hdmi" commands as one table: every number the driver answers,
// its name, and the family of commands that answers it. Any other number is
// answered -EINVAL.
//
// Compiled by both the driver and the user side (the board console takes
// commands by these names).
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio.h"
#include "hdmi.h"

enum class HdmiCommandFamily : uint8_t {
    frame,        // stop, power control and status
    video,        // the transmitter's video path and start
    lcdc,         // the LCD controller that feeds the transmitter
    hdmi_audio,   // the transmitter's audio packets and InfoFrame (family 'h')
    audio,        // the audio input and its channel status (family 'a')
};

struct HdmiCommand {
    uint32_t number;
    const char* name;
    HdmiCommandFamily family;
};

#define HDMI_COMMAND(cmd, family) HdmiCommand{cmd, #cmd, HdmiCommandFamily::family}

inline constexpr HdmiCommand kHdmiCommands[] = {
    HDMI_COMMAND(HDMI_IOC_START, video),
    HDMI_COMMAND(HDMI_IOC_STOP, frame),
    HDMI_COMMAND(HDMI_IOC_CLEAR_AUI_SAMPLEFREQ, hdmi_audio),
    HDMI_COMMAND(HDMI_IOC_SET_BLUESCREEN, video),
    HDMI_COMMAND(HDMI_IOC_SET_AVMUTE, video),
    HDMI_COMMAND(HDMI_IOC_SET_AUDIOENABLE, hdmi_audio),
    HDMI_COMMAND(HDMI_IOC_SET_COLORSPACE, video),
    HDMI_COMMAND(HDMI_IOC_SET_COLORDEPTH, video),
    HDMI_COMMAND(HDMI_IOC_SET_HDMIMODE, video),
    HDMI_COMMAND(HDMI_IOC_SET_VIDEOMODE, video),
    HDMI_COMMAND(HDMI_IOC_SET_PIXELLIMIT, video),
    HDMI_COMMAND(HDMI_IOC_SET_AUDIOPACKETTYPE, hdmi_audio),
    HDMI_COMMAND(HDMI_IOC_SET_AUDIOSAMPLEFREQ, hdmi_audio),
    HDMI_COMMAND(HDMI_IOC_SET_AUDIOCHANNELNUM, hdmi_audio),
    HDMI_COMMAND(HDMI_IOC_SET_SPEAKERALLOC, hdmi_audio),
    HDMI_COMMAND(HDMI_IOC_GET_AUDIOPACKETTYPE, hdmi_audio),
    HDMI_COMMAND(HDMI_IOC_SET_PIXELASPECTRATIO, video),
    HDMI_COMMAND(HDMI_IOC_SET_VIDEOFORMAT, video),
    HDMI_COMMAND(HDMI_IOC_SET_POWERCONTROL, frame),
    HDMI_COMMAND(HDMI_IOC_SET_LCDCTIMING, lcdc),
    HDMI_COMMAND(HDMI_IOC_GET_PHYSTATUS, video),
    HDMI_COMMAND(HDMI_IOC_GET_RUNSTATUS, video),
    HDMI_COMMAND(HDMI_IOC_GET_PIXELLIMIT, video),
    HDMI_COMMAND(HDMI_IOC_GET_SPEAKERALLOC, hdmi_audio),
    HDMI_COMMAND(HDMI_IOC_GET_AUDIOCHANNELNUM, hdmi_audio),
    HDMI_COMMAND(HDMI_IOC_GET_AUDIOSAMPLEFREQ, hdmi_audio),
    HDMI_COMMAND(HDMI_IOC_GET_POWERSTATUS, frame),
    HDMI_COMMAND(HDMI_IOC_GET_VIDEOCONFIG, video),
    HDMI_COMMAND(AUDIO_IOC_UPDATE_CUV, audio),
    HDMI_COMMAND(AUDIO_IOC_RESET_CUV, audio),
    HDMI_COMMAND(AUDIO_IOC_DISABLE_INPUT, audio),
    HDMI_COMMAND(AUDIO_IOC_SET_INPUTPORT, audio),
    HDMI_COMMAND(AUDIO_IOC_SET_SAMPLEFREQ, audio),
    HDMI_COMMAND(AUDIO_IOC_SET_CODINGTYPE, audio),
    HDMI_COMMAND(AUDIO_IOC_SET_CHANNELNUM, audio),
    HDMI_COMMAND(AUDIO_IOC_SET_WORDLENGTH, audio),
    HDMI_COMMAND(AUDIO_IOC_SET_SPDIFCODING, audio),
    HDMI_COMMAND(AUDIO_IOC_SET_FORMATCODE, audio),
    HDMI_COMMAND(AUDIO_IOC_SET_LPCMWORDLEN, audio),
    HDMI_COMMAND(AUDIO_IOC_SET_I2SPARAMETER, audio),
    HDMI_COMMAND(AUDIO_IOC_GET_INPUTPORT, audio),
    HDMI_COMMAND(AUDIO_IOC_GET_SAMPLEFREQ, audio),
    HDMI_COMMAND(AUDIO_IOC_GET_CODINGTYPE, audio),
    HDMI_COMMAND(AUDIO_IOC_GET_CHANNELNUM, audio),
    HDMI_COMMAND(AUDIO_IOC_GET_FORMATCODE, audio),
    HDMI_COMMAND(AUDIO_IOC_GET_LPCMWORDLEN, audio),
    HDMI_COMMAND(AUDIO_IOC_GET_I2SPARAMETER, audio),
};

#undef HDMI_COMMAND

inline constexpr size_t kHdmiCommandCount = sizeof kHdmiCommands / sizeof kHdmiCommands[0];

// Where each row is looked up: by the number's direction, type ('h' or 'a')
// and index, the fields that tell the commands apart; the row found answers
// only its own number, size included. A command is found in a few
// comparisons, whatever the table holds.
inline constexpr uint32_t kHdmiCommandIndexes = 32;

constexpr bool hdmi_command_indexable(uint32_t number)
{
    const uint32_t type = number >> 8 & 0xFF;
    return (type == 'h' || type == 'a') && (number & 0xFF) < kHdmiCommandIndexes;
}

// An indexable number's place: type 'a' or not, direction, index.
constexpr size_t hdmi_command_place(uint32_t number)
{
    return (((number >> 8 & 0xFF) == 'a') * 4 + (number >> 30)) * kHdmiCommandIndexes + (number & 0xFF);
}

struct HdmiCommandIndex {
    uint8_t row[2 * 4 * kHdmiCommandIndexes];  // the row + 1 at each place, 0 for none
};
inline constexpr HdmiCommandIndex kHdmiCommandIndex = [] {
    HdmiCommandIndex index{};
    for (size_t i = 0; i < kHdmiCommandCount; ++i)
        index.row[hdmi_command_place(kHdmiCommands[i].number)] = static_cast<uint8_t>(i + 1);
    return index;
}();
static_assert(kHdmiCommandCount < 0xFF);

// The table's row for a number, null for a number the driver does not answer.
constexpr const HdmiCommand* hdmi_command(uint32_t number)
{
    if (!hdmi_command_indexable(number))
        return nullptr;
    const uint8_t row = kHdmiCommandIndex.row[hdmi_command_place(number)];
    if (row == 0 || kHdmiCommands[row - 1].number != number)
        return nullptr;
    return &kHdmiCommands[row - 1];
}

// A row outside the index, or two rows in one place, would not be answered.
constexpr bool hdmi_command_numbers_unique()
{
    for (size_t i = 0; i < kHdmiCommandCount; ++i)
        if (!hdmi_command_indexable(kHdmiCommands[i].number) ||
            hdmi_command(kHdmiCommands[i].number) != &kHdmiCommands[i])
            return false;
    return true;
}
static_assert(hdmi_command_numbers_unique());
