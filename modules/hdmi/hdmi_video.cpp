// kestrix: the transmitter's video path.
#include "hdmi_driver.h"
#include "regs-hdmi.h"

HDMIVideoParameter gHdmiVideoParms;
u32 gPixelLimit;
u32 gHdmiStartFlag;

namespace {

// An InfoFrame as the transmitter holds it: the header bytes (type,
// version, length) it sends itself, and the data bytes in registers.
struct InfoFrame {
    u8 header_sum;
    u32 data;             // data byte 1
    unsigned length;      // data bytes
    u32 checksum;         // the register of the checksum byte
    unsigned shifted_byte;  // the data byte held shifted right (TX_AUI_BYTE5_SHIFT), 0 for none
};

constexpr InfoFrame AVI_INFOFRAME = {TX_AVI_INFOFRAME_TYPE + TX_AVI_INFOFRAME_VERSION + TX_AVI_INFOFRAME_LENGTH,
                                     TX_AVI_INFOFRAME_DATA, TX_AVI_INFOFRAME_LENGTH, TX_AVI_INFOFRAME_CHECKSUM, 0};
// Audio byte 5 (level shift, down-mix inhibit) is held from bit 0.
constexpr InfoFrame AUDIO_INFOFRAME = {
    TX_AUDIO_INFOFRAME_TYPE + TX_AUDIO_INFOFRAME_VERSION + TX_AUDIO_INFOFRAME_LENGTH, TX_AUDIO_INFOFRAME_DATA,
    TX_AUDIO_INFOFRAME_LENGTH, TX_AUDIO_INFOFRAME_CHECKSUM, TX_AUI_SHIFTED_BYTE};

// CEA-861: every byte of the frame, header, data and checksum, sums to 0
// modulo 256.
void update_checksum(const InfoFrame& frame)
{
    u8 sum = frame.header_sum;
    for (unsigned n = 1; n <= frame.length; ++n) {
        u8 data = readb(infoframe_byte(frame.data, n));
        if (n == frame.shifted_byte)
            data = static_cast<u8>(data << TX_AUI_BYTE5_SHIFT);
        sum = static_cast<u8>(sum + data);
    }
    writeb(static_cast<u8>(0x100 - sum), frame.checksum);
}

int hdmi_set_pixel_limit(PixelLimit limit)
{
    u8 pixel = static_cast<u8>(readb(TX_PIXEL_CONTROL) & ~TX_PIXEL_CONTROL_RANGE_MASK);
    u8 avi3 = static_cast<u8>(readb(TX_AVI_BYTE3) & ~AVI_Q.mask());
    int accepted = 1;
    switch (limit) {
    case HDMI_FULL_RANGE:
        avi3 |= AVI_Q_FULL;
        break;
    case HDMI_RGB_LIMIT_RANGE:
        pixel |= TX_PIXEL_CONTROL_RGB_LIMIT;
        avi3 |= AVI_Q_LIMITED;
        break;
    case HDMI_YCBCR_LIMIT_RANGE:
        pixel |= TX_PIXEL_CONTROL_YCBCR_LIMIT;
        avi3 |= AVI_Q_LIMITED;
        break;
    default:
        // Refused, yet both range fields are left cleared.
        accepted = 0;
        break;
    }
    writeb(pixel, TX_PIXEL_CONTROL);
    writeb(avi3, TX_AVI_BYTE3);
    return accepted;
}

void hdmi_set_video_mode(device_video_params params)
{
    write_image(TX_H_BLANK, params.HBlank, TX_H_BLANK_BYTES);
    write_image(TX_V_BLANK, params.VBlank, TX_V_BLANK_BYTES);
    write_image(TX_HV_LINE, params.HVLine, TX_HV_LINE_BYTES);
    writeb(params.polarity, TX_SYNC_POLARITY);
    write_image(TX_H_SYNC_GEN, params.HSYNCGEN, TX_H_SYNC_GEN_BYTES);
    write_image(TX_V_SYNC_GEN1, params.VSYNCGEN, TX_V_SYNC_GEN_BYTES);
    writeb(params.interlaced, TX_INTERLACE);
    if (params.interlaced) {
        write_image(TX_V_BLANK_F, params.VBLANK_F, TX_V_BLANK_F_BYTES);
        write_image(TX_V_SYNC_GEN2, params.VSYNCGEN2, TX_V_SYNC_GEN_BYTES);
        write_image(TX_V_SYNC_GEN3, params.VSYNCGEN3, TX_V_SYNC_GEN_BYTES);
    } else {
        // A progressive mode has no second field: the record's values are not used.
        write_image(TX_V_BLANK_F, TX_V_BLANK_F_PROGRESSIVE, TX_V_BLANK_F_BYTES);
        write_image(TX_V_SYNC_GEN2, TX_V_SYNC_GEN_PROGRESSIVE, TX_V_SYNC_GEN_BYTES);
        write_image(TX_V_SYNC_GEN3, TX_V_SYNC_GEN_PROGRESSIVE, TX_V_SYNC_GEN_BYTES);
    }
    if (params.repetition) {
        set_bits8(TX_PIXEL_CONTROL, TX_PIXEL_REPETITION_TWICE);
        writeb(AVI_PR_TWICE, TX_AVI_BYTE5);
    } else {
        clear_bits8(TX_PIXEL_CONTROL, TX_PIXEL_REPETITION.mask());
        writeb(AVI_PR_NONE, TX_AVI_BYTE5);
    }
    // The code follows the picture aspect already in the InfoFrame.
    bool four_three = (readb(TX_AVI_BYTE2) & AVI_M.mask()) == AVI_M_4_3;
    writeb(four_three ? params.AVI_VIC : params.AVI_VIC_16_9, TX_AVI_BYTE4);
}

void hdmi_set_blue_screen(u8 on)
{
    if (on)
        set_bits8(TX_CORE_CONTROL, TX_CORE_CONTROL_BLUE_SCREEN);
    else
        clear_bits8(TX_CORE_CONTROL, TX_CORE_CONTROL_BLUE_SCREEN);
}

// DVI carries no General Control Packet.
void hdmi_set_av_mute(u8 on)
{
    if ((readb(TX_MODE_SELECT) & TX_MODE_SELECT_HDMI_BIT) == 0)
        return;
    writeb(on ? TX_GCP_SET_AVMUTE : TX_GCP_CLEAR_AVMUTE, TX_GCP_BYTE0);
    writeb(TX_GCP_CONTROL_SEND, TX_GCP_CONTROL);
}

// The feeding controller takes its output format from the colour space in
// the AVI InfoFrame; it is changed only while stopped, and a running
// controller is left running.
void lcdc_output_for_colour_space(void)
{
    hdmi_lcdc lcdc = hdmi_lcdc_select();
    int was_enabled = hdmi_lcdc_pause(lcdc);
    hdmi_lcdc_set_output_format(lcdc, (readb(TX_AVI_BYTE1) & AVI_Y.mask()) != 0);
    hdmi_lcdc_resume(lcdc, was_enabled);
}

void hdmi_start(void)
{
    lcdc_output_for_colour_space();
    u8 mode = readb(TX_MODE_SELECT);
    u8 core = readb(TX_CORE_CONTROL);
    writeb(TX_DEEP_COLOR_START_VALUE, TX_DEEP_COLOR_START);
    if (mode & TX_MODE_SELECT_HDMI_BIT) {
        hdmi_avi_update_checksum();
        writeb(TX_INFOFRAME_SEND, TX_AVI_INFOFRAME_CONTROL);
        // Clock regeneration runs once audio has been configured.
        if (readb(TX_CLOCK_REGEN_CONTROL) != 0) {
            hdmi_aui_update_checksum();
            writeb(TX_INFOFRAME_SEND, TX_AUDIO_INFOFRAME_CONTROL);
            core |= TX_CORE_CONTROL_AUDIO_ENABLE;
        }
        // Deep colour needs the General Control Packet to carry the depth.
        if (readb(TX_DEEP_COLOR_CONTROL) != 0)
            writeb(TX_GCP_CONTROL_SEND, TX_GCP_CONTROL);
        writeb(static_cast<u8>(core | TX_CORE_CONTROL_OUTPUT_ENABLE), TX_CORE_CONTROL);
    } else {
        // DVI carries neither packets nor audio.
        writeb(TX_INFOFRAME_OFF, TX_AUDIO_INFOFRAME_CONTROL);
        writeb(TX_INFOFRAME_OFF, TX_AVI_INFOFRAME_CONTROL);
        writeb(TX_GCP_CONTROL_OFF, TX_GCP_CONTROL);
        core = static_cast<u8>(core & ~TX_CORE_CONTROL_AUDIO_ENABLE);
        writeb(static_cast<u8>(core | TX_CORE_CONTROL_OUTPUT_ENABLE), TX_CORE_CONTROL);
    }
    gHdmiStartFlag = 1;
}

// A command whose value is applied and not recorded.
template <typename T>
int apply(unsigned long arg, void (*action)(T))
{
    T value;
    if (!copy_in(&value, arg))
        return -EFAULT;
    action(value);
    return 0;
}

}  // namespace

int hdmi_set_color_space(ColorSpace space)
{
    u8 core = readb(TX_CORE_CONTROL);
    u8 avi1 = readb(TX_AVI_BYTE1);
    avi1 = static_cast<u8>(avi1 & ~AVI_Y.mask());
    writeb(avi1, TX_AVI_BYTE1);

    if (space == HDMI_CS_YCBCR422) {
        writeb(static_cast<u8>(core | TX_CORE_CONTROL_YCBCR422), TX_CORE_CONTROL);
        writeb(static_cast<u8>(avi1 | AVI_Y_YCBCR422), TX_AVI_BYTE1);
        return 1;
    }
    writeb(static_cast<u8>(core & ~TX_CORE_CONTROL_YCBCR422), TX_CORE_CONTROL);
    if (space == HDMI_CS_YCBCR444) {
        writeb(static_cast<u8>(avi1 | AVI_Y_YCBCR444), TX_AVI_BYTE1);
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
        gcp = TX_GCP_CD_36;
        deep = TX_DEEP_COLOR_36;
        break;
    case HDMI_CD_30:
        gcp = TX_GCP_CD_30;
        deep = TX_DEEP_COLOR_30;
        break;
    case HDMI_CD_24:
        gcp = TX_GCP_CD_24;
        deep = TX_DEEP_COLOR_24;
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
        writeb(AVI_M_4_3 | AVI_R_SAME_AS_PICTURE, TX_AVI_BYTE2);
        return 1;
    case HDMI_PIXEL_RATIO_16_9:
        writeb(AVI_M_16_9 | AVI_R_SAME_AS_PICTURE, TX_AVI_BYTE2);
        return 1;
    default:
        // The picture aspect is left unsaid, and the value is refused.
        writeb(AVI_M_NONE | AVI_R_SAME_AS_PICTURE, TX_AVI_BYTE2);
        return 0;
    }
}

void hdmi_avi_update_checksum(void) { update_checksum(AVI_INFOFRAME); }

void hdmi_aui_update_checksum(void) { update_checksum(AUDIO_INFOFRAME); }

int hdmi_video_ioctl(unsigned int cmd, unsigned long arg)
{
    switch (cmd) {
    case HDMI_IOC_SET_COLORSPACE:
        return set_and_record(arg, hdmi_set_color_space, &gHdmiVideoParms.colorSpace);
    case HDMI_IOC_SET_COLORDEPTH:
        return set_and_record(arg, hdmi_set_color_depth, &gHdmiVideoParms.colorDepth);
    case HDMI_IOC_SET_HDMIMODE: {
        HDMIMode mode;
        if (!copy_in(&mode, arg))
            return -EFAULT;
        // Recorded whatever it is; only DVI and HDMI reach the hardware.
        hdmi_set_hdmimode(mode);
        gHdmiVideoParms.mode = mode;
        return 0;
    }
    case HDMI_IOC_SET_VIDEOMODE:
        return apply(arg, hdmi_set_video_mode);
    case HDMI_IOC_SET_PIXELLIMIT:
        return set_and_record(arg, hdmi_set_pixel_limit, &gPixelLimit);
    case HDMI_IOC_SET_BLUESCREEN:
        return apply(arg, hdmi_set_blue_screen);
    case HDMI_IOC_SET_AVMUTE:
        return apply(arg, hdmi_set_av_mute);
    case HDMI_IOC_SET_PIXELASPECTRATIO:
        return set_and_record(arg, hdmi_set_pixel_aspect_ratio, &gHdmiVideoParms.pixelAspectRatio);
    case HDMI_IOC_SET_VIDEOFORMAT: {
        VideoFormat format;
        if (!copy_in(&format, arg))
            return -EFAULT;
        gHdmiVideoParms.resolution = format;
        return 0;
    }
    case HDMI_IOC_START:
        hdmi_start();
        return 0;
    case HDMI_IOC_GET_VIDEOCONFIG:
        return copy_out(arg, gHdmiVideoParms) ? 0 : -EFAULT;
    case HDMI_IOC_GET_RUNSTATUS:
        return copy_out(arg, gHdmiStartFlag) ? 0 : -EFAULT;
    case HDMI_IOC_GET_PIXELLIMIT:
        return copy_out(arg, gPixelLimit) ? 0 : -EFAULT;
    case HDMI_IOC_GET_PHYSTATUS: {
        u8 status = readb(TX_PHY_STATUS);
        return copy_out(arg, status) ? 0 : -EFAULT;
    }
    default:
        return -EINVAL;
    }
}
