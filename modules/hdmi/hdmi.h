// Video records, enumerations and command numbers of "/dev/hdmi".
//
// Compiled by both the driver and the user-side library: layouts must match on
// the 32-bit little-endian target, so every enumeration is 4 bytes wide and
// every record is checked below for size and field offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ioctl_encoding.h"

// Fixes the binary contract through which a user program reads and sets the transmitter's video
// state: argument types first, then the request codes built from them. Each code carries a
// direction, the argument's size, the family letter and a number, so changing a record's size also
// changes the code of the command that carries it. The closing assertions pin the finished codes,
// so such a change stops the build instead of leaving the two sides disagreeing. hdmi_ioctl uses
// the code to find the handler of the command's family, which then copies the argument.
enum VideoFormat : int32_t {
    v640x480p_60Hz = 0,
    v720x480p_60Hz = 1,
    v1280x720p_60Hz = 2,
    v1920x1080i_60Hz = 3,
    v720x480i_60Hz = 4,
    v720x240p_60Hz = 5,
    v2880x480i_60Hz = 6,
    v2880x240p_60Hz = 7,
    v1440x480p_60Hz = 8,
    v1920x1080p_60Hz = 9,
    v720x576p_50Hz = 10,
    v1280x720p_50Hz = 11,
    v1920x1080i_50Hz = 12,
    v720x576i_50Hz = 13,
    v720x288p_50Hz = 14,
    v2880x576i_50Hz = 15,
    v2880x288p_50Hz = 16,
    v1440x576p_50Hz = 17,
    v1920x1080p_50Hz = 18,
    v1920x1080p_24Hz = 19,
    v1920x1080p_25Hz = 20,
    v1920x1080p_30Hz = 21,
    v2880x480p_60Hz = 22,
    v2880x576p_50Hz = 23,
    v1920x1080i_50Hz_1250 = 24,
    v1920x1080i_100Hz = 25,
    v1280x720p_100Hz = 26,
    v720x576p_100Hz = 27,
    v720x576i_100Hz = 28,
    v1920x1080i_120Hz = 29,
    v1280x720p_120Hz = 30,
    v720x480p_120Hz = 31,
    v720x480i_120Hz = 32,
    v720x576p_200Hz = 33,
    v720x576i_200Hz = 34,
    v720x480p_240Hz = 35,
    v720x480i_240Hz = 36,
    // Follows the last format directly because the values above run from 0 to 36 without a gap. A
    // format added at the end must take 37 and move this to 38, and both sides must then be
    // rebuilt, since the "no format set" value moves with it.
    max_video_formats = 37,  // the count; also "no format set"
};

// The fixed underlying type lets a variable hold any 32-bit value, so an argument of 7 copied from
// the caller is still a well-defined ColorSpace. The type does not enforce the range; code that
// uses the value as an index or a field must check it.
enum ColorSpace : int32_t {
    HDMI_CS_RGB = 0,
    HDMI_CS_YCBCR444 = 1,
    HDMI_CS_YCBCR422 = 2,
};

// The deepest first: 0 is 36 bits per pixel.
enum ColorDepth : int32_t {
    HDMI_CD_36 = 0,
    HDMI_CD_30 = 1,
    HDMI_CD_24 = 2,
};

// These enumerations are unscoped, so short names such as DVI and HDMI become global identifiers
// in every source that includes this header.
enum HDMIMode : int32_t {
    DVI = 0,
    HDMI = 1,
};

enum PixelLimit : int32_t {
    HDMI_FULL_RANGE = 0,
    HDMI_RGB_LIMIT_RANGE = 1,
    HDMI_YCBCR_LIMIT_RANGE = 2,
};

enum HDMIColorimetry : int32_t {
    HDMI_COLORIMETRY_NO_DATA = 0,
    HDMI_COLORIMETRY_ITU601 = 1,
    HDMI_COLORIMETRY_ITU709 = 2,
    HDMI_COLORIMETRY_EXTENDED_xvYCC601 = 3,
    HDMI_COLORIMETRY_EXTENDED_xvYCC709 = 4,
};

enum PixelAspectRatio : int32_t {
    HDMI_PIXEL_RATIO_4_3 = 0,
    HDMI_PIXEL_RATIO_16_9 = 1,
};

// hdmi_set_audio_packet_type checks the range HDMI_ASP to HDMI_DST and puts the number itself into
// the packet type field, with no table between. The values are therefore register codes: HDMI_HBR
// goes in as 2, and renumbering would change what the hardware is told.
enum HDMIASPType : int32_t {
    HDMI_ASP = 0,
    HDMI_DSD = 1,
    HDMI_HBR = 2,
    HDMI_DST = 3,
};

static_assert(sizeof(VideoFormat) == 4 && sizeof(ColorSpace) == 4 && sizeof(ColorDepth) == 4 &&
              sizeof(HDMIMode) == 4 && sizeof(PixelLimit) == 4 && sizeof(HDMIColorimetry) == 4 &&
              sizeof(PixelAspectRatio) == 4 && sizeof(HDMIASPType) == 4);

// The driver's record of the video settings in force (HDMI_IOC_GET_VIDEOCONFIG).
struct HDMIVideoParameter {
    // In a zeroed record every field holds a real setting: DVI, v640x480p_60Hz, RGB, 36 bits per
    // pixel, no colorimetry data and 4:3. Zero therefore does not mean unset; for the resolution,
    // max_video_formats does.
    HDMIMode mode;
    VideoFormat resolution;
    ColorSpace colorSpace;
    ColorDepth colorDepth;
    HDMIColorimetry colorimetry;
    PixelAspectRatio pixelAspectRatio;
};

// Six 4-byte enumerations with no padding: 6 * 4 = 24.
static_assert(sizeof(HDMIVideoParameter) == 24);
static_assert(offsetof(HDMIVideoParameter, mode) == 0);
static_assert(offsetof(HDMIVideoParameter, resolution) == 4);
static_assert(offsetof(HDMIVideoParameter, colorSpace) == 8);
static_assert(offsetof(HDMIVideoParameter, colorDepth) == 12);
static_assert(offsetof(HDMIVideoParameter, colorimetry) == 16);
static_assert(offsetof(HDMIVideoParameter, pixelAspectRatio) == 20);

// Transmitter timing-generator images for HDMI_IOC_SET_VIDEOMODE. Each 32-bit
// field is split into bytes 7..0, 15..8, 23..16 by the driver.
struct device_video_params {
    uint32_t HBlank;
    uint32_t VBlank;
    uint32_t HVLine;
    uint32_t HSYNCGEN;
    uint32_t VSYNCGEN;
    uint8_t AVI_VIC;
    uint8_t AVI_VIC_16_9;
    uint8_t interlaced;
    uint8_t repetition;
    uint8_t polarity;
    // The five single bytes occupy offsets 20 to 24, and 4-byte alignment moves this field to 28.
    // Bytes 25 to 27 are padding, yet they count in the size and travel with the copied argument.
    uint32_t VBLANK_F;
    uint32_t VSYNCGEN2;
    uint32_t VSYNCGEN3;
};

// 20 bytes of words, 5 single bytes, 3 of padding and 12 of words make 40.
static_assert(sizeof(device_video_params) == 40);
static_assert(offsetof(device_video_params, HBlank) == 0);
static_assert(offsetof(device_video_params, VBlank) == 4);
static_assert(offsetof(device_video_params, HVLine) == 8);
static_assert(offsetof(device_video_params, HSYNCGEN) == 12);
static_assert(offsetof(device_video_params, VSYNCGEN) == 16);
static_assert(offsetof(device_video_params, AVI_VIC) == 20);
static_assert(offsetof(device_video_params, AVI_VIC_16_9) == 21);
static_assert(offsetof(device_video_params, interlaced) == 22);
static_assert(offsetof(device_video_params, repetition) == 23);
static_assert(offsetof(device_video_params, polarity) == 24);
static_assert(offsetof(device_video_params, VBLANK_F) == 28);
static_assert(offsetof(device_video_params, VSYNCGEN2) == 32);
static_assert(offsetof(device_video_params, VSYNCGEN3) == 36);

// LCD controller timing for HDMI_IOC_SET_LCDCTIMING; each field lands in a bit
// field of the controller that feeds the transmitter.
struct device_lcdc_timing_params {
    uint32_t id;
    uint32_t iv;
    uint32_t ih;
    uint32_t ip;
    uint32_t dp;
    uint32_t ni;
    uint32_t tv;
    uint32_t tft;
    uint32_t stn;
    uint32_t lpw;
    uint32_t lpc;
    uint32_t lswc;
    uint32_t lewc;
    uint32_t vdb;
    uint32_t vdf;
    uint32_t fpw;
    uint32_t flc;
    uint32_t fswc;
    uint32_t fewc;
    uint32_t fpw2;
    uint32_t flc2;
    uint32_t fswc2;
    uint32_t fewc2;
};

// 23 words of 4 bytes make 92. All fields have the same width, so swapping two leaves the size
// unchanged; only the offset checks below can notice a changed order.
static_assert(sizeof(device_lcdc_timing_params) == 92);
static_assert(offsetof(device_lcdc_timing_params, id) == 0);
static_assert(offsetof(device_lcdc_timing_params, dp) == 16);
static_assert(offsetof(device_lcdc_timing_params, ni) == 20);
static_assert(offsetof(device_lcdc_timing_params, stn) == 32);
static_assert(offsetof(device_lcdc_timing_params, lpw) == 36);
static_assert(offsetof(device_lcdc_timing_params, lpc) == 40);
static_assert(offsetof(device_lcdc_timing_params, vdb) == 52);
static_assert(offsetof(device_lcdc_timing_params, vdf) == 56);
static_assert(offsetof(device_lcdc_timing_params, fpw) == 60);
static_assert(offsetof(device_lcdc_timing_params, flc) == 64);
static_assert(offsetof(device_lcdc_timing_params, fewc) == 72);
static_assert(offsetof(device_lcdc_timing_params, fpw2) == 76);
static_assert(offsetof(device_lcdc_timing_params, fewc2) == 88);

// Command family 'h'.
inline constexpr uint32_t HDMI_IOC_START = hdmi_ioc::none('h', 0);
// Numbers repeat across directions and sizes: this command and HDMI_IOC_SET_COLORDEPTH both use 1,
// but their codes are 0x00006801 and 0x40046801. Compare whole codes, never the low byte alone.
// The audio commands also use family 'h', so a new code must differ from theirs too.
inline constexpr uint32_t HDMI_IOC_STOP = hdmi_ioc::none('h', 1);
inline constexpr uint32_t HDMI_IOC_SET_BLUESCREEN = hdmi_ioc::write<uint8_t>('h', 4);
inline constexpr uint32_t HDMI_IOC_SET_AVMUTE = hdmi_ioc::write<uint8_t>('h', 6);
inline constexpr uint32_t HDMI_IOC_SET_COLORSPACE = hdmi_ioc::write<ColorSpace>('h', 0);
inline constexpr uint32_t HDMI_IOC_SET_COLORDEPTH = hdmi_ioc::write<ColorDepth>('h', 1);
inline constexpr uint32_t HDMI_IOC_SET_HDMIMODE = hdmi_ioc::write<HDMIMode>('h', 2);
inline constexpr uint32_t HDMI_IOC_SET_VIDEOMODE = hdmi_ioc::write<device_video_params>('h', 3);
inline constexpr uint32_t HDMI_IOC_SET_PIXELLIMIT = hdmi_ioc::write<PixelLimit>('h', 5);
inline constexpr uint32_t HDMI_IOC_SET_PIXELASPECTRATIO = hdmi_ioc::write<PixelAspectRatio>('h', 20);
inline constexpr uint32_t HDMI_IOC_SET_VIDEOFORMAT = hdmi_ioc::write<VideoFormat>('h', 21);
inline constexpr uint32_t HDMI_IOC_SET_POWERCONTROL = hdmi_ioc::write<uint32_t>('h', 31);
inline constexpr uint32_t HDMI_IOC_SET_LCDCTIMING = hdmi_ioc::write<device_lcdc_timing_params>('h', 30);
// The status reads differ in width: this one returns a single byte, while HDMI_IOC_GET_RUNSTATUS
// returns four. The caller's buffer must match the type named here.
inline constexpr uint32_t HDMI_IOC_GET_PHYSTATUS = hdmi_ioc::read<uint8_t>('h', 0);
inline constexpr uint32_t HDMI_IOC_GET_RUNSTATUS = hdmi_ioc::read<uint32_t>('h', 9);
inline constexpr uint32_t HDMI_IOC_GET_PIXELLIMIT = hdmi_ioc::read<PixelLimit>('h', 10);
// Shares number 31 with HDMI_IOC_SET_POWERCONTROL, and only the direction bits tell them apart:
// 0x8004681f against 0x4004681f. Other pairs do not share a number; the pixel limit is set with 5
// and read with 10.
inline constexpr uint32_t HDMI_IOC_GET_POWERSTATUS = hdmi_ioc::read<uint32_t>('h', 31);
inline constexpr uint32_t HDMI_IOC_GET_VIDEOCONFIG = hdmi_ioc::read<HDMIVideoParameter>('h', 8);

static_assert(HDMI_IOC_START == 0x00006800);
static_assert(HDMI_IOC_STOP == 0x00006801);
static_assert(HDMI_IOC_SET_BLUESCREEN == 0x40016804);
static_assert(HDMI_IOC_SET_AVMUTE == 0x40016806);
static_assert(HDMI_IOC_SET_COLORSPACE == 0x40046800);
static_assert(HDMI_IOC_SET_COLORDEPTH == 0x40046801);
static_assert(HDMI_IOC_SET_HDMIMODE == 0x40046802);
// Read from the top: 0x40 marks a write, 0x28 is the 40-byte record, 0x68 is 'h' and 0x03 the
// number.
static_assert(HDMI_IOC_SET_VIDEOMODE == 0x40286803);
static_assert(HDMI_IOC_SET_PIXELLIMIT == 0x40046805);
static_assert(HDMI_IOC_SET_PIXELASPECTRATIO == 0x40046814);
static_assert(HDMI_IOC_SET_VIDEOFORMAT == 0x40046815);
static_assert(HDMI_IOC_SET_POWERCONTROL == 0x4004681f);
// The size byte 0x5c is 92, the whole timing record, and 0x1e is number 30.
static_assert(HDMI_IOC_SET_LCDCTIMING == 0x405c681e);
static_assert(HDMI_IOC_GET_PHYSTATUS == 0x80016800);
static_assert(HDMI_IOC_GET_RUNSTATUS == 0x80046809);
static_assert(HDMI_IOC_GET_PIXELLIMIT == 0x8004680a);
static_assert(HDMI_IOC_GET_POWERSTATUS == 0x8004681f);
// 0x80 marks a read, and 0x18 is the 24 bytes of HDMIVideoParameter.
static_assert(HDMI_IOC_GET_VIDEOCONFIG == 0x80186808);
