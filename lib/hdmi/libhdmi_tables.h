// The per-format tables of libhdmi, one row per VideoFormat: the
// transmitter's timing-generator images with the pixel clock, and the LCD
// controller's timing. Rows are sent to "/dev/hdmi" unchanged.
#pragma once

#include <array>
#include <cstdint>

#include "modules/hdmi/hdmi.h"

struct HDMIVideoParamsItem {
    device_video_params params;
    uint32_t pixelClock;  // 10 kHz units; only for PHYConfig, never sent
};

// CEA-861 timings as register images:
//   HBlank     H total - H active
//   VBlank     V blanking lines << 11 | V lines (interlaced: first field)
//   HVLine     H total << 12 | V total
//   HSYNCGEN   negative H sync << 20 | (H front porch + H sync - 2) << 10 | (H front porch - 2)
//   VSYNCGEN   V front porch << 12 | (V front porch + V sync)
//   VBLANK_F, VSYNCGEN2, VSYNCGEN3: the second field of interlaced formats.
// The 525-line formats run at 27.027 MHz and its multiples (60 Hz, not
// 59.94 Hz), the 625-line formats at 27 MHz and its multiples.
inline constexpr std::array<HDMIVideoParamsItem, max_video_formats> HDMIVideoParams = {{
    // HBlank, VBlank, HVLine, HSYNCGEN, VSYNCGEN, AVI_VIC, AVI_VIC_16_9, interlaced, repetition,
    // polarity, VBLANK_F, VSYNCGEN2, VSYNCGEN3; pixel clock
    {{0xA0, 0x16A0D, 0x32020D, 0x11B80E, 0xA00C, 1, 1, 0, 0, 1, 0, 0, 0}, 2520},  // v640x480p_60Hz
    {{0x8A, 0x16A0D, 0x35A20D, 0x11300E, 0x900F, 2, 3, 0, 0, 1, 0, 0, 0}, 2702},  // v720x480p_60Hz
    {{0x172, 0xF2EE, 0x6722EE, 0x2506C, 0x500A, 4, 4, 0, 0, 0, 0, 0, 0}, 7425},  // v1280x720p_60Hz
    {{0x118, 0xB232, 0x898465, 0x20856, 0x2007, 5, 5, 1, 0, 0, 0x232A49, 0x234239, 0x4A44A4}, 7425},  // v1920x1080i_60Hz
    {{0x114, 0xB106, 0x6B420D, 0x128024, 0x4007, 6, 7, 1, 1, 1, 0x10691D, 0x10A10D, 0x380380}, 2702},  // v720x480i_60Hz
    {{0x114, 0xB106, 0x6B4106, 0x128024, 0x4007, 8, 9, 0, 1, 1, 0, 0, 0}, 2702},  // v720x240p_60Hz
    {{0x228, 0xB106, 0xD6820D, 0x15084A, 0x4007, 10, 11, 1, 1, 1, 0x10691D, 0x10A10D, 0x700700}, 5405},  // v2880x480i_60Hz
    {{0x228, 0xB106, 0xD68106, 0x15084A, 0x4007, 12, 13, 0, 1, 1, 0, 0, 0}, 5405},  // v2880x240p_60Hz
    {{0x114, 0x16A0D, 0x6B420D, 0x12681E, 0x900F, 14, 15, 0, 1, 1, 0, 0, 0}, 5405},  // v1440x480p_60Hz
    {{0x118, 0x16C65, 0x898465, 0x20856, 0x4009, 16, 16, 0, 0, 0, 0, 0, 0}, 14850},  // v1920x1080p_60Hz
    {{0x90, 0x18A71, 0x360271, 0x11280A, 0x500A, 17, 18, 0, 0, 1, 0, 0, 0}, 2700},  // v720x576p_50Hz
    {{0x2BC, 0xF2EE, 0x7BC2EE, 0x779B6, 0x500A, 19, 19, 0, 0, 0, 0, 0, 0}, 7425},  // v1280x720p_50Hz
    {{0x2D0, 0xB232, 0xA50465, 0x8EA0E, 0x2007, 20, 20, 1, 0, 0, 0x232A49, 0x234239, 0x738738}, 7425},  // v1920x1080i_50Hz
    {{0x120, 0xC138, 0x6C0271, 0x125016, 0x2005, 21, 22, 1, 1, 1, 0x138951, 0x13A13D, 0x378378}, 2700},  // v720x576i_50Hz
    {{0x120, 0xC138, 0x6C0138, 0x125016, 0x3006, 23, 24, 0, 1, 1, 0, 0, 0}, 2700},  // v720x288p_50Hz
    {{0x240, 0xC138, 0xD80271, 0x14A82E, 0x2005, 25, 26, 1, 1, 1, 0x138951, 0x13A13D, 0x6F06F0}, 5400},  // v2880x576i_50Hz
    {{0x240, 0xC138, 0xD80138, 0x14A82E, 0x2005, 27, 28, 0, 1, 1, 0, 0, 0}, 5400},  // v2880x288p_50Hz
    {{0x120, 0x18A71, 0x6C0271, 0x125816, 0x500A, 29, 30, 0, 1, 1, 0, 0, 0}, 5400},  // v1440x576p_50Hz
    {{0x2D0, 0x16C65, 0xA50465, 0x8EA0E, 0x4009, 31, 31, 0, 0, 0, 0, 0, 0}, 14850},  // v1920x1080p_50Hz
    {{0x33E, 0x16C65, 0xABE465, 0xAA27C, 0x4009, 32, 32, 0, 0, 0, 0, 0, 0}, 7425},  // v1920x1080p_24Hz
    {{0x2D0, 0x16C65, 0xA50465, 0x8EA0E, 0x4009, 33, 33, 0, 0, 0, 0, 0, 0}, 7425},  // v1920x1080p_25Hz
    {{0x118, 0x16C65, 0x898465, 0x20856, 0x4009, 34, 34, 0, 0, 0, 0, 0, 0}, 7425},  // v1920x1080p_30Hz
    {{0x228, 0x16A0D, 0xD6820D, 0x14D83E, 0x900F, 35, 36, 0, 0, 1, 0, 0, 0}, 10810},  // v2880x480p_60Hz
    {{0x240, 0x18A71, 0xD80271, 0x14B82E, 0x500A, 37, 38, 0, 1, 1, 0, 0, 0}, 10800},  // v2880x576p_50Hz
    {{0x180, 0x2AA71, 0x9004E2, 0x3181E, 0x1701C, 39, 39, 0, 0, 0, 0x2712C6, 0x28728F, 0x4A44A4}, 7200},  // v1920x1080i_50Hz_1250
    {{0x2D0, 0xB232, 0xA50465, 0x8EA0E, 0x2007, 40, 40, 1, 0, 0, 0x232A49, 0x234239, 0x738738}, 14850},  // v1920x1080i_100Hz
    {{0x2BC, 0xF2EE, 0x7BC2EE, 0x779B6, 0x500A, 41, 41, 0, 0, 0, 0, 0, 0}, 14850},  // v1280x720p_100Hz
    {{0x90, 0x18A71, 0x360271, 0x11280A, 0x500A, 42, 43, 0, 0, 1, 0, 0, 0}, 5400},  // v720x576p_100Hz
    {{0x120, 0xC138, 0x6C0271, 0x125016, 0x2005, 44, 45, 1, 1, 1, 0x138951, 0x13A13D, 0x378378}, 5400},  // v720x576i_100Hz
    {{0x118, 0xB232, 0x898465, 0x20856, 0x2007, 46, 46, 1, 0, 0, 0x232A49, 0x234239, 0x4A44A4}, 14850},  // v1920x1080i_120Hz
    {{0x172, 0xF2EE, 0x6722EE, 0x2506C, 0x500A, 47, 47, 0, 0, 0, 0, 0, 0}, 14850},  // v1280x720p_120Hz
    {{0x8A, 0x16A0D, 0x35A20D, 0x11300E, 0x900F, 48, 49, 0, 0, 1, 0, 0, 0}, 5405},  // v720x480p_120Hz
    {{0x114, 0xB106, 0x6B420D, 0x128024, 0x4007, 50, 51, 1, 1, 1, 0x10691D, 0x10A10D, 0x380380}, 5405},  // v720x480i_120Hz
    {{0x90, 0x18A71, 0x360271, 0x11280A, 0x500A, 52, 53, 0, 0, 1, 0, 0, 0}, 10800},  // v720x576p_200Hz
    {{0x120, 0xC138, 0x6C0271, 0x125016, 0x2005, 54, 55, 1, 1, 1, 0x138951, 0x13A13D, 0x378378}, 10800},  // v720x576i_200Hz
    {{0x8A, 0x16A0D, 0x35A20D, 0x11300E, 0x900F, 56, 57, 0, 0, 1, 0, 0, 0}, 10810},  // v720x480p_240Hz
    {{0x114, 0xB106, 0x6B420D, 0x128024, 0x4007, 58, 59, 1, 1, 1, 0x10691D, 0x10A10D, 0x380380}, 10810},  // v720x480i_240Hz
}};

// The timing of v1920x1080p_60Hz, which also stands in every row of a format
// the front end cannot select.
inline constexpr device_lcdc_timing_params LCDC_1080P60 = {
    0, 0, 0, 0, 0, 1, 0, 1, 0, 43, 1919, 147, 87, 0, 0, 4, 1079, 35, 3, 4, 1079, 35, 3,
};

// Interlaced rows count the vertical groups in half lines. Rows 0, 12 and 18
// split the horizontal (row 0 also the vertical) blanking differently from
// CEA-861 while keeping its totals.
inline constexpr std::array<device_lcdc_timing_params, max_video_formats> LCDCTimimgParams = {{
    // id, iv, ih, ip, dp, ni, tv, tft, stn, lpw, lpc, lswc, lewc, vdb, vdf,
    // fpw, flc, fswc, fewc, fpw2, flc2, fswc2, fewc2
    {0, 1, 1, 0, 0, 1, 0, 1, 0, 61, 639, 59, 37, 0, 0, 5, 479, 29, 8, 5, 479, 29, 8},  // v640x480p_60Hz
    {0, 1, 1, 0, 0, 1, 0, 1, 0, 61, 719, 59, 15, 0, 0, 5, 479, 29, 8, 5, 479, 29, 8},  // v720x480p_60Hz
    {0, 0, 0, 0, 0, 1, 0, 1, 0, 39, 1279, 219, 109, 0, 0, 4, 719, 19, 4, 4, 719, 19, 4},  // v1280x720p_60Hz
    {0, 0, 0, 0, 0, 0, 1, 0, 0, 43, 1919, 147, 87, 0, 0, 9, 1079, 29, 3, 9, 1079, 31, 3},  // v1920x1080i_60Hz
    {0, 1, 1, 0, 1, 0, 1, 0, 0, 123, 1439, 113, 37, 0, 0, 5, 479, 29, 7, 5, 479, 31, 7},  // v720x480i_60Hz
    LCDC_1080P60,  // v720x240p_60Hz
    LCDC_1080P60,  // v2880x480i_60Hz
    LCDC_1080P60,  // v2880x240p_60Hz
    LCDC_1080P60,  // v1440x480p_60Hz
    LCDC_1080P60,  // v1920x1080p_60Hz
    {0, 1, 1, 0, 0, 1, 0, 1, 0, 63, 719, 67, 11, 0, 0, 4, 575, 38, 4, 4, 575, 38, 4},  // v720x576p_50Hz
    {0, 0, 0, 0, 0, 1, 0, 1, 0, 39, 1279, 219, 439, 0, 0, 4, 719, 19, 4, 4, 719, 19, 4},  // v1280x720p_50Hz
    {0, 0, 0, 0, 0, 0, 1, 0, 0, 43, 1919, 174, 500, 0, 0, 9, 1079, 29, 3, 9, 1079, 31, 3},  // v1920x1080i_50Hz
    {0, 1, 1, 0, 1, 0, 1, 0, 0, 125, 1439, 137, 23, 0, 0, 5, 575, 37, 3, 5, 575, 39, 3},  // v720x576i_50Hz
    LCDC_1080P60,  // v720x288p_50Hz
    LCDC_1080P60,  // v2880x576i_50Hz
    LCDC_1080P60,  // v2880x288p_50Hz
    LCDC_1080P60,  // v1440x576p_50Hz
    {0, 0, 0, 0, 0, 1, 0, 1, 0, 43, 1919, 174, 500, 0, 0, 4, 1079, 35, 3, 4, 1079, 35, 3},  // v1920x1080p_50Hz
    LCDC_1080P60,  // v1920x1080p_24Hz
    LCDC_1080P60,  // v1920x1080p_25Hz
    LCDC_1080P60,  // v1920x1080p_30Hz
    LCDC_1080P60,  // v2880x480p_60Hz
    LCDC_1080P60,  // v2880x576p_50Hz
    LCDC_1080P60,  // v1920x1080i_50Hz_1250
    LCDC_1080P60,  // v1920x1080i_100Hz
    LCDC_1080P60,  // v1280x720p_100Hz
    LCDC_1080P60,  // v720x576p_100Hz
    LCDC_1080P60,  // v720x576i_100Hz
    LCDC_1080P60,  // v1920x1080i_120Hz
    LCDC_1080P60,  // v1280x720p_120Hz
    LCDC_1080P60,  // v720x480p_120Hz
    LCDC_1080P60,  // v720x480i_120Hz
    LCDC_1080P60,  // v720x576p_200Hz
    LCDC_1080P60,  // v720x576i_200Hz
    LCDC_1080P60,  // v720x480p_240Hz
    LCDC_1080P60,  // v720x480i_240Hz
}};
