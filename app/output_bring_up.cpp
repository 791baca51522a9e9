/*
 * Builds an output request in stages, then hands it to the HDMI library. The signalling and mode
 * steps fill in the request, and StartOutput sends it on. A size has to be taken first, because
 * the framebuffer is resized to the request's width and height, which start at 0.
 */
#include "output_bring_up.h"

#include <cstdio>

#include "hdmi_video_modes.h"
#include "lib/edid/libedid.h"
#include "mode_detect.h"

namespace {

constexpr uint32_t kSpeakers8Channels = 0x13;
constexpr uint32_t kSpeakers6Channels = 0x0B;

}  // namespace

void TakeSinkSignalling(OutputRequest* request)
{
    request->video.mode = HDMI;
    if (!EDIDHDMIModeSupport(&request->video)) {
        printf("RX does not support HDMI mode.\n");
        request->video.mode = DVI;
    }
}

void TakeMode(int32_t index, OutputRequest* request)
{
    // The index must lie in 0 to 14, as operator[] does not check it.
    const HdmiVideoModeItem& item = gHdmiVideoModeList[static_cast<size_t>(index)];
    request->video.resolution = item.resolution;
    request->video.pixelAspectRatio = item.pixelAspectRatio;
    request->fb_width = item.xres;
    request->fb_height = item.yres;
}

void TakeDefaultFramebuffer(OutputRequest* request)
{
    // The untouched defaults, 1280x720P 60Hz at 16:9, match index 4 and give 1280 by 720; with no
    // match the size stays as it was.
    for (const HdmiVideoModeItem& item : gHdmiVideoModeList) {
        if (item.resolution == request->video.resolution &&
            item.pixelAspectRatio == request->video.pixelAspectRatio) {
            request->fb_width = item.xres;
            request->fb_height = item.yres;
            return;
        }
    }
}

int32_t StartOutput(const OutputRequest& request)
{
    if (!HDMISetVideoMode(&request.video)) {
        printf("fail to set video mode!!\n");
        return 0;
    }

    if (request.video.mode == HDMI) {
        if (!HDMISetAudioMode(&request.audio)) {
            printf("fail to set audio mode!!\n");
            return 0;
        }
        // The default CH_2 takes neither branch, so no speaker allocation is sent.
        if (request.audio.channelNum == CH_8)
            HDMISetSpeakerAllocation(kSpeakers8Channels);
        else if (request.audio.channelNum == CH_6)
            HDMISetSpeakerAllocation(kSpeakers6Channels);
    }

    // This answers 1 even when the resize fails, so the output is started regardless.
    fb_resolution_set(request.fb_width, request.fb_height);
    if (!HDMIStart()) {
        // A run whose output never started is not reported as one that did.
        printf("fail to start hdmi!!\n");
        HDMIStop();
        HDMIClose();
        return 0;
    }
    return 1;
}
