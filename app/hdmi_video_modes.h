// The video modes the test program offers, in the order mode detection
// tries them: 1080p, 1080i, 720p, then standard definition, 16:9 before 4:3
// within one format, and 640x480 last as the fallback.
#pragma once

#include <array>
#include <cstdint>

#include "modules/hdmi/hdmi.h"

// Ties each video format and picture aspect to the framebuffer size it needs and the label printed
// for it. Mode detection, the usage text and the res_idx argument all go by an entry's position,
// so moving a row changes what an index selects.
struct HdmiVideoModeItem {
    VideoFormat resolution;
    // Part of the key: 720x480P 60Hz has two rows with the same format and size, told apart by
    // this field.
    PixelAspectRatio pixelAspectRatio;
    int32_t xres;
    int32_t yres;
    char name[32];
};

// A row removed without lowering the 15 leaves a zeroed entry at index 14, the one detection falls
// back to.
inline constexpr std::array<HdmiVideoModeItem, 15> gHdmiVideoModeList = {{
    {v1920x1080p_60Hz, HDMI_PIXEL_RATIO_16_9, 1920, 1080, "1920x1080P 60Hz [16:9]"},
    {v1920x1080p_50Hz, HDMI_PIXEL_RATIO_16_9, 1920, 1080, "1920x1080P 50Hz [16:9]"},
    {v1920x1080i_60Hz, HDMI_PIXEL_RATIO_16_9, 1920, 1080, "1920x1080I 60Hz [16:9]"},
    {v1920x1080i_50Hz, HDMI_PIXEL_RATIO_16_9, 1920, 1080, "1920x1080I 50Hz [16:9]"},
    {v1280x720p_60Hz, HDMI_PIXEL_RATIO_16_9, 1280, 720, " 1280x720P 60Hz [16:9]"},
    {v1280x720p_50Hz, HDMI_PIXEL_RATIO_16_9, 1280, 720, " 1280x720P 50Hz [16:9]"},
    {v720x480p_60Hz, HDMI_PIXEL_RATIO_16_9, 720, 480, "  720x480P 60Hz [16:9]"},
    {v720x480p_60Hz, HDMI_PIXEL_RATIO_4_3, 720, 480, "  720x480P 60Hz [ 4:3]"},
    {v720x480i_60Hz, HDMI_PIXEL_RATIO_16_9, 720, 480, "  720x480I 60Hz [16:9]"},
    {v720x480i_60Hz, HDMI_PIXEL_RATIO_4_3, 720, 480, "  720x480I 60Hz [ 4:3]"},
    {v720x576p_50Hz, HDMI_PIXEL_RATIO_16_9, 720, 576, "  720x576P 50Hz [16:9]"},
    {v720x576p_50Hz, HDMI_PIXEL_RATIO_4_3, 720, 576, "  720x576P 50Hz [ 4:3]"},
    {v720x576i_50Hz, HDMI_PIXEL_RATIO_16_9, 720, 576, "  720x576I 50Hz [16:9]"},
    {v720x576i_50Hz, HDMI_PIXEL_RATIO_4_3, 720, 576, "  720x576I 50Hz [ 4:3]"},
    {v640x480p_60Hz, HDMI_PIXEL_RATIO_4_3, 640, 480, "  640x480P 60Hz [ 4:3]"},
}};
