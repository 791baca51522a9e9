// Mode detection from the sink's EDID and framebuffer sizing.
#pragma once

#include <cstdint>

// How many entries of gHdmiVideoModeList the program walks: the whole list.
extern int32_t gHdmiVideoModeListNum;

// The first mode-list entry the sink supports in RGB, 24-bit colour, no
// colorimetry data; the last entry (640x480) when none is or the EDID cannot
// be read. Always a valid index.
int32_t VideoModeDetect(void);

// Resizes "/dev/fb0" to width x height, printing its geometry before and
// after. Answers 1.
int32_t fb_resolution_set(int32_t width, int32_t height);
