// kestrix: the transmitter's video path.
#include "hdmi_driver.h"
#include "regs-hdmi.h"

HDMIVideoParameter gHdmiVideoParms;
u32 gPixelLimit;
u32 gHdmiStartFlag;

namespace {

constexpr u32 AVI_BYTE1 = infoframe_byte(TX_AVI_INFOFRAME_DATA, 1);
constexpr u32 AVI_BYTE2 = infoframe_byte(TX_AVI_INFOFRAME_DATA, 2);

// AVI byte 1 bits 6..5: the colour space of the picture.
constexpr u8 AVI_Y_MASK = field_mask(5, 2);
constexpr u8 AVI_Y_YCBCR422 = field_value(5, 2, 1);
constexpr u8 AVI_Y_YCBCR444 = field_value(5, 2, 2);

// AVI byte 2: picture aspect in bits 5..4, active format "same as picture".
constexpr u8 AVI_ASPECT_4_3 = 0x18;
constexpr u8 AVI_ASPECT_16_9 = 0x28;
constexpr u8 AVI_ASPECT_NONE = 0x08;

// Sums of the InfoFrame header bytes (type, version, length), which the
// transmitter sends itself: AVI 0x82 0x02 0x0D, Audio 0x84 0x01 0x0A.
constexpr u8 AVI_HEADER_SUM = 0x91;
constexpr u8 AUI_HEADER_SUM = 0x8F;
constexpr unsigned AUI_SHIFTED_BYTE = 5;  // enters the audio checksum shifted left by 3

u8 checksum_of(u8 sum) { return static_cast<u8>(0x100 - sum); }

// General Control Packet colour depth codes and the deep-colour modes.
constexpr u8 GCP_CD_24 = 4, GCP_CD_30 = 5, GCP_CD_36 = 6;
constexpr u8 DEEP_COLOR_24 = 0, DEEP_COLOR_30 = 1, DEEP_COLOR_36 = 2;

}  // namespace

int hdmi_set_color_space(ColorSpace space)
{
    u8 core = readb(TX_CORE_CONTROL);
    u8 avi1 = readb(AVI_BYTE1);
    avi1 = static_cast<u8>(avi1 & ~AVI_Y_MASK);
    writeb(avi1, AVI_BYTE1);

    if (space == HDMI_CS_YCBCR422) {
        writeb(static_cast<u8>(core | TX_CORE_CONTROL_YCBCR422), TX_CORE_CONTROL);
        writeb(static_cast<u8>(avi1 | AVI_Y_YCBCR422), AVI_BYTE1);
        return 1;
    }
    writeb(static_cast<u8>(core & ~TX_CORE_CONTROL_YCBCR422), TX_CORE_CONTROL);
    if (space == HDMI_CS_YCBCR444) {
        writeb(static_cast<u8>(avi1 | AVI_Y_YCBCR444), AVI_BYTE1);
        return 1;
    }
    return space == HDMI_CS_RGB;
}

int hdmi_set_color_depth(ColorDepth depth)
{
    u8 gcp;
    u8 deep;
    switch (depth) {
    case HDMI_CD_36:
        gcp = GCP_CD_36;
        deep = DEEP_COLOR_36;
        break;
    case HDMI_CD_30:
        gcp = GCP_CD_30;
        deep = DEEP_COLOR_30;
        break;
    case HDMI_CD_24:
        gcp = GCP_CD_24;
        deep = DEEP_COLOR_24;
        break;
    default:
        return 0;
    }
    writeb(gcp, TX_GCP_BYTE1);
    writeb(deep, TX_DEEP_COLOR_CONTROL);
    return 1;
}

int hdmi_set_hdmimode(int mode)
{
    switch (mode) {
    case DVI:
        writeb(TX_MODE_SELECT_DVI, TX_MODE_SELECT);
        writeb(TX_LINK_CONTROL_DVI, TX_LINK_CONTROL);
        return 1;
    case HDMI:
        writeb(TX_MODE_SELECT_HDMI, TX_MODE_SELECT);
        writeb(TX_LINK_CONTROL_HDMI, TX_LINK_CONTROL);
        return 1;
    default:
        return 0;
    }
}

int hdmi_set_pixel_aspect_ratio(PixelAspectRatio ratio)
{
    switch (ratio) {
    case HDMI_PIXEL_RATIO_4_3:
        writeb(AVI_ASPECT_4_3, AVI_BYTE2);
        return 1;
    case HDMI_PIXEL_RATIO_16_9:
        writeb(AVI_ASPECT_16_9, AVI_BYTE2);
        return 1;
    default:
        // The picture aspect is left unsaid, and the value is refused.
        writeb(AVI_ASPECT_NONE, AVI_BYTE2);
        return 0;
    }
}

void hdmi_avi_update_checksum(void)
{
    u8 sum = AVI_HEADER_SUM;
    for (unsigned n = 1; n <= TX_AVI_INFOFRAME_LENGTH; ++n)
        sum = static_cast<u8>(sum + readb(infoframe_byte(TX_AVI_INFOFRAME_DATA, n)));
    writeb(checksum_of(sum), TX_AVI_INFOFRAME_CHECKSUM);
}

void hdmi_aui_update_checksum(void)
{
    u8 sum = AUI_HEADER_SUM;
    for (unsigned n = 1; n <= TX_AUDIO_INFOFRAME_LENGTH; ++n) {
        u8 data = readb(infoframe_byte(TX_AUDIO_INFOFRAME_DATA, n));
        if (n == AUI_SHIFTED_BYTE)
            data = static_cast<u8>(data << 3);
        sum = static_cast<u8>(sum + data);
    }
    writeb(checksum_of(sum), TX_AUDIO_INFOFRAME_CHECKSUM);
}

int hdmi_video_ioctl(unsigned int cmd, unsigned long arg)
{
    switch (cmd) {
    case HDMI_IOC_GET_RUNSTATUS:
        return copy_out(arg, gHdmiStartFlag) ? 0 : -EFAULT;
    default:
        return -ENOIOCTLCMD;
    }
}
