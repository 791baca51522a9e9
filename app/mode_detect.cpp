#include "mode_detect.h"

#include <fcntl.h>
#include <linux/fb.h>

#include <cstdio>

#include "hdmi_video_modes.h"
#include "lib/edid/libedid.h"
#include "lib/sys.h"

int32_t gHdmiVideoModeListNum = static_cast<int32_t>(gHdmiVideoModeList.size());

int32_t VideoModeDetect(void)
{
    gHdmiVideoModeListNum = static_cast<int32_t>(gHdmiVideoModeList.size());
    int32_t result = gHdmiVideoModeListNum - 1;

    HDMIVideoParameter query{};
    query.colorSpace = HDMI_CS_RGB;
    query.colorDepth = HDMI_CD_24;
    query.colorimetry = HDMI_COLORIMETRY_NO_DATA;

    if (!EDIDOpen()) {
        printf("Fail to Open EDID\n");
        return result;
    }
    // Detect on a fresh read of the sink, not on what was cached before.
    EDIDReset();
    for (int32_t index = 0; index < gHdmiVideoModeListNum; ++index) {
        query.resolution = gHdmiVideoModeList[index].resolution;
        query.pixelAspectRatio = gHdmiVideoModeList[index].pixelAspectRatio;
        if (EDIDVideoModeSupport(&query)) {
            result = index;
            break;
        }
    }
    EDIDClose();
    return result;
}

namespace {

// Reads and prints what the framebuffer holds; records that could not be
// read show 0. Answers whether the variable information was read.
bool print_geometry(int fd, fb_var_screeninfo* out)
{
    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
    bool read = fd >= 0 && sys::ioctl(fd, FBIOGET_VSCREENINFO, &var) == 0;
    if (!read)
        var = {};
    if (fd < 0 || sys::ioctl(fd, FBIOGET_FSCREENINFO, &fix) != 0)
        fix = {};
    printf("x res      : %d\n", static_cast<int>(var.xres));
    printf("y res      : %d\n", static_cast<int>(var.yres));
    printf("x res virt : %d\n", static_cast<int>(var.xres_virtual));
    printf("y res virt : %d\n", static_cast<int>(var.yres_virtual));
    printf("bpp        : %d\n", static_cast<int>(var.bits_per_pixel));
    printf("base       : %lx\n", static_cast<unsigned long>(fix.smem_start));
    printf("buffer mem len : %d\n", static_cast<int>(fix.smem_len));
    *out = var;
    return read;
}

}  // namespace

int32_t fb_resolution_set(int32_t width, int32_t height)
{
    int fd = sys::open("/dev/fb0", O_RDWR);
    fb_var_screeninfo var{};
    // Only the size changes; depth, offsets and timings go back as read. What
    // could not be read is not written back.
    if (print_geometry(fd, &var)) {
        var.xres = var.xres_virtual = static_cast<uint32_t>(width);
        var.yres = var.yres_virtual = static_cast<uint32_t>(height);
        sys::ioctl(fd, FBIOPUT_VSCREENINFO, &var);
    }
    printf("PUT VSCREENINFO: xres(%d), yres(%d)", width, height);

    print_geometry(fd, &var);
    if (fd >= 0)
        sys::close(fd);
    return 1;
}
