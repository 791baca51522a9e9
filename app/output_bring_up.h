// The output the test program brings up, and the steps that bring it up:
// the signalling the sink asks for, a mode of the mode list, and the
// library's sequence of video, audio, framebuffer and start.
#pragma once

#include <cstdint>

#include "lib/hdmi/libhdmi.h"

struct OutputRequest {
    HDMIVideoParameter video{HDMI, v1280x720p_60Hz, HDMI_CS_RGB, HDMI_CD_24, HDMI_COLORIMETRY_NO_DATA,
                             HDMI_PIXEL_RATIO_16_9};
    HDMIAudioParameter audio{I2S_PORT, HDMI_ASP, LPCM_FORMAT, CH_2, SF_44KHZ, WORD_16,
                             {I2S_BPC_16, I2S_BASIC, I2S_64FS}};
    int32_t fb_width = 0;
    int32_t fb_height = 0;
};

// "auto": HDMI when the sink's EDID declares it, DVI (and a line saying so)
// otherwise.
void TakeSinkSignalling(OutputRequest* request);

// The mode-list entry's format, picture aspect and framebuffer size.
void TakeMode(int32_t index, OutputRequest* request);

// The framebuffer size of the format in force, when no mode was taken.
void TakeDefaultFramebuffer(OutputRequest* request);

// Sets the video mode, the audio mode and speakers on an HDMI link, resizes
// the framebuffer and starts the output. A step that fails prints its line
// and answers 0; when the start itself fails the output is stopped and
// "/dev/hdmi" closed. Answers 1 once the output runs.
int32_t StartOutput(const OutputRequest& request);
