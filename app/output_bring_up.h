// The output the test program brings up, and the steps that bring it up:
// the signalling the sink asks for, a mode of the mode list, and the
// library's sequence of video, audio, framebuffer and start.
#pragma once

#include <cstdint>
#include <optional>

#include "lib/hdmi/libhdmi.h"

struct OutputRequest {
    HDMIVideoParameter video{HDMI, v1280x720p_60Hz, HDMI_CS_RGB, HDMI_CD_24, HDMI_COLORIMETRY_NO_DATA,
                             HDMI_PIXEL_RATIO_16_9};
    HDMIAudioParameter audio{I2S_PORT, HDMI_ASP, LPCM_FORMAT, CH_2, SF_44KHZ, WORD_16,
                             {I2S_BPC_16, I2S_BASIC, I2S_64FS}};
    int32_t fb_width = 0;
    int32_t fb_height = 0;
    // A quantisation range other than the one the colour space and format
    // give (HDMISetVideoMode's), sent after the video mode.
    std::optional<PixelLimit> pixelLimit;
    // On an HDMI link: audio as the audio record says, or none at all.
    bool sendAudio = true;
    // The LCD controller already runs with the format's timing, sent by an
    // earlier bring-up (HDMISetVideoModeKeepingLcdc).
    bool lcdcTimingInPlace = false;
};

// Where a bring-up ended: started, or the step that failed.
enum OutputStep : int32_t {
    OUTPUT_STARTED,
    OUTPUT_VIDEO_MODE,
    OUTPUT_PIXEL_LIMIT,
    OUTPUT_AUDIO_MODE,
    OUTPUT_START,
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
// and ends the bring-up there; when the start itself fails the output is
// stopped and "/dev/hdmi" closed.
OutputStep BringUpOutput(const OutputRequest& request);

// BringUpOutput answering 1 once the output runs, else 0.
int32_t StartOutput(const OutputRequest& request);
