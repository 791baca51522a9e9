#include "libhdmi.h"

#include <fcntl.h>

#include <cstdio>

#include "libhdmi_device.h"
#include "libhdmi_tables.h"
#include "libphy.h"

int hdmi_fd = -1;
int audio_fd = -1;

namespace {

// Back-to-back status requests after a PHY configuration, without a pause.
constexpr int PHY_READY_MAX_POLLS = 101;

// HDMIDefaultPhyConfig: 148.50 MHz, as for v1920x1080p_60Hz, at 24 bits per pixel.
constexpr uint32_t DEFAULT_PHY_PIXEL_CLOCK = 14850;

// The tables have a row for every format and for nothing else.
bool known_format(VideoFormat resolution) { return resolution >= 0 && resolution < max_video_formats; }

// The four interlaced formats whose LCD controller and PHY are first set up
// for a progressive format, the 50 Hz ones for a 60 Hz format too; none for
// every other format (max_video_formats).
VideoFormat preconfiguration_format(VideoFormat resolution)
{
    switch (resolution) {
    case v1920x1080i_60Hz:
    case v1920x1080i_50Hz:
        return v1920x1080p_60Hz;
    case v720x480i_60Hz:
    case v720x576i_50Hz:
        return v720x480p_60Hz;
    default:
        return max_video_formats;
    }
}

PixelLimit pixel_limit(ColorSpace colorSpace, VideoFormat resolution)
{
    switch (colorSpace) {
    case HDMI_CS_RGB:
        // 640x480 is an IT format: full range; the CEA formats are limited.
        return resolution == v640x480p_60Hz ? HDMI_FULL_RANGE : HDMI_RGB_LIMIT_RANGE;
    case HDMI_CS_YCBCR444:
    case HDMI_CS_YCBCR422:
        return HDMI_YCBCR_LIMIT_RANGE;
    }
    return HDMI_FULL_RANGE;
}

// Asks the transmitter for the PHY's status until it reports ready. The poll
// is bounded and does not fail the configuration: a PHY that is slow to
// report still gets the output started.
void wait_phy_ready(void)
{
    uint8_t ready = 0;
    int polls = 0;
    while (hdmi_command(hdmi_fd, HDMI_IOC_GET_PHYSTATUS, &ready)) {
        if (++polls == PHY_READY_MAX_POLLS || ready != 0)
            break;
    }
}

int phy_config_and_wait(uint32_t pixelClock, ColorDepth colorDepth)
{
    if (!PHYConfig(pixelClock, colorDepth))
        return 0;
    wait_phy_ready();
    return 1;
}

// The video programming sequence; with lcdc_in_place the LCD controller
// already runs with the format's timing and is neither paused nor
// reprogrammed, unless the format is prepared with a progressive one.
int set_video_mode(const HDMIVideoParameter* param, bool lcdc_in_place)
{
    if (param == nullptr || hdmi_fd == -1 || !known_format(param->resolution))
        return 0;
    const device_video_params& timing = HDMIVideoParams[param->resolution].params;

    if (VideoFormat progressive = preconfiguration_format(param->resolution); progressive != max_video_formats) {
        lcdc_in_place = false;
        if (!HDMILcdcConfig(progressive))
            return 0;
        HDMIVideoParameter preconfiguration = *param;
        preconfiguration.resolution = progressive;
        if (!HDMIPhyConfig(&preconfiguration))
            return 0;
    }
    if (!lcdc_in_place && !HDMILcdcConfig(param->resolution))
        return 0;
    if (!hdmi_command(hdmi_fd, HDMI_IOC_SET_PIXELASPECTRATIO, &param->pixelAspectRatio))
        return 0;
    if (!hdmi_command(hdmi_fd, HDMI_IOC_SET_VIDEOMODE, &timing))
        return 0;
    if (!hdmi_command(hdmi_fd, HDMI_IOC_SET_VIDEOFORMAT, &param->resolution))
        return 0;
    if (!hdmi_command(hdmi_fd, HDMI_IOC_SET_COLORSPACE, &param->colorSpace))
        return 0;
    if (!hdmi_command(hdmi_fd, HDMI_IOC_SET_COLORDEPTH, &param->colorDepth))
        return 0;
    if (!HDMISetPixelLimit(pixel_limit(param->colorSpace, param->resolution))) {
        std::printf("fail to set pixel limitation!!\n");
        return 0;
    }
    // Last of all: the PHY for the format itself.
    return HDMIPhyConfig(param);
}

}  // namespace

int HDMIOpen(void)
{
    if (hdmi_fd == -1) {
        int fd = sys::open("/dev/hdmi", O_RDWR);
        if (fd < 0)
            return 0;
        hdmi_fd = fd;
    }
    audio_fd = hdmi_fd;
    return 1;
}

int HDMIClose(void)
{
    if (hdmi_fd != -1) {
        if (sys::close(hdmi_fd) != 0)
            return 0;
        hdmi_fd = -1;
        audio_fd = -1;
    }
    return 1;
}

int HDMILcdcConfig(VideoFormat resolution)
{
    if (hdmi_fd == -1 || !known_format(resolution))
        return 0;
    return hdmi_command(hdmi_fd, HDMI_IOC_SET_LCDCTIMING, &LCDCTimimgParams[resolution]);
}

int HDMISetHDMIMode(HDMIMode mode)
{
    if (hdmi_fd == -1)
        return 0;
    return hdmi_command(hdmi_fd, HDMI_IOC_SET_HDMIMODE, &mode);
}

int HDMIPhyConfig(const HDMIVideoParameter* param)
{
    if (hdmi_fd == -1 || !known_format(param->resolution))
        return 0;
    return phy_config_and_wait(HDMIVideoParams[param->resolution].pixelClock, param->colorDepth);
}

int HDMIDefaultPhyConfig(void)
{
    if (hdmi_fd == -1)
        return 0;
    return phy_config_and_wait(DEFAULT_PHY_PIXEL_CLOCK, HDMI_CD_24);
}

int HDMISetPixelLimit(PixelLimit limit)
{
    if (hdmi_fd == -1)
        return 0;
    return hdmi_command(hdmi_fd, HDMI_IOC_SET_PIXELLIMIT, &limit);
}

int HDMISetVideoMode(const HDMIVideoParameter* param) { return set_video_mode(param, false); }

int HDMISetVideoModeKeepingLcdc(const HDMIVideoParameter* param) { return set_video_mode(param, true); }
