/*
 * Fills an OutputRequest from the sink or the mode list and then drives the HDMI library with it.
 * The Take functions write only into the caller's request, so they must run before BringUpOutput,
 * which reads the finished record and changes nothing in it. BringUpOutput returns at the first
 * step that fails, and StartOutput reduces its answer to 1 or 0.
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
    // HDMI is assumed first and stays when the query succeeds; a refusal rewrites it to DVI, which
    // makes BringUpOutput skip both audio branches.
    request->video.mode = HDMI;
    if (!EDIDHDMIModeSupport(&request->video)) {
        printf("RX does not support HDMI mode.\n");
        request->video.mode = DVI;
    }
}

void TakeMode(int32_t index, OutputRequest* request)
{
    // The index is not checked here: it must lie in 0 to size - 1, and a negative one would turn
    // into a huge size_t.
    const HdmiVideoModeItem& item = gHdmiVideoModeList[static_cast<size_t>(index)];
    request->video.resolution = item.resolution;
    request->video.pixelAspectRatio = item.pixelAspectRatio;
    request->fb_width = item.xres;
    request->fb_height = item.yres;
}

void TakeDefaultFramebuffer(OutputRequest* request)
{
    // Resolution and aspect ratio must both match, and the first such entry wins. Without a match
    // the size keeps what the request held, 0 by default.
    for (const HdmiVideoModeItem& item : gHdmiVideoModeList) {
        if (item.resolution == request->video.resolution &&
            item.pixelAspectRatio == request->video.pixelAspectRatio) {
            request->fb_width = item.xres;
            request->fb_height = item.yres;
            return;
        }
    }
}

OutputStep BringUpOutput(const OutputRequest& request)
{
    if (!(request.lcdcTimingInPlace ? HDMISetVideoModeKeepingLcdc : HDMISetVideoMode)(&request.video)) {
        printf("fail to set video mode!!\n");
        return OUTPUT_VIDEO_MODE;
    }
    if (request.pixelLimit && !HDMISetPixelLimit(*request.pixelLimit)) {
        printf("fail to set pixel limitation!!\n");
        return OUTPUT_PIXEL_LIMIT;
    }

    if (request.video.mode == HDMI && !request.sendAudio && !HDMISetAudioMute(1)) {
        // Also stops the clock regeneration an earlier bring-up set going.
        printf("fail to turn audio off!!\n");
        return OUTPUT_AUDIO_MODE;
    }
    if (request.video.mode == HDMI && request.sendAudio) {
        if (!HDMISetAudioMode(&request.audio)) {
            printf("fail to set audio mode!!\n");
            return OUTPUT_AUDIO_MODE;
        }
        // Other channel counts send no speaker allocation.
        if (request.audio.channelNum == CH_8)
            HDMISetSpeakerAllocation(kSpeakers8Channels);
        else if (request.audio.channelNum == CH_6)
            HDMISetSpeakerAllocation(kSpeakers6Channels);
    }

    fb_resolution_set(request.fb_width, request.fb_height);
    if (!HDMIStart()) {
        // A run whose output never started is not reported as one that did.
        printf("fail to start hdmi!!\n");
        // Only this failure stops and closes the device; the earlier returns leave it open.
        HDMIStop();
        HDMIClose();
        return OUTPUT_START;
    }
    return OUTPUT_STARTED;
}

int32_t StartOutput(const OutputRequest& request) { return BringUpOutput(request) == OUTPUT_STARTED ? 1 : 0; }
