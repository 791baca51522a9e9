// The HDMI PHY's configuration over I2C bus 3.
#pragma once

#include <cstdint>

#include "modules/hdmi/hdmi.h"

// Writes the PHY's register image for a pixel clock (in units of 10 kHz) and
// colour depth: 1 once written and the bus closed again, 0 otherwise, also
// for a clock or depth without an image (then silently, the bus untouched).
int PHYConfig(uint32_t pixelClock, ColorDepth colorDepth);
