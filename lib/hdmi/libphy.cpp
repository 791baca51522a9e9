#include "libphy.h"

#include <array>
#include <cstddef>

#include "libiic.h"
#include "phy_images.h"

namespace {

constexpr uint8_t PHY_SLAVE_ADDRESS = 0x70;  // 7-bit 0x38
// The configuration is registers 0x01 to 0x28; the PHY takes a new image
// while 0x28 is cleared and runs with it once 0x28 is written back (0x80 in
// every image).
constexpr uint8_t PHY_IMAGE_OFFSET = 0x01;
constexpr uint8_t PHY_CONTROL_REGISTER = 0x28;

// -1 for a depth without a column.
int phy_column(ColorDepth colorDepth)
{
    switch (colorDepth) {
    case HDMI_CD_24:
        return 0;
    case HDMI_CD_30:
        return 1;
    case HDMI_CD_36:
        return 2;
    }
    return -1;
}

// -1 for a pixel clock without a row.
int phy_row(uint32_t pixelClock)
{
    for (size_t row = 0; row < phy_pixel_clocks.size(); ++row)
        if (phy_pixel_clocks[row] == pixelClock)
            return static_cast<int>(row);
    return -1;
}

}  // namespace

int PHYConfig(uint32_t pixelClock, ColorDepth colorDepth)
{
    int column = phy_column(colorDepth);
    if (column < 0)
        return 0;
    int row = phy_row(pixelClock);
    if (row < 0)
        return 0;
    if (!IICOpen())
        return 0;

    const uint8_t stop = 0x00;
    if (!IICWrite(PHY_SLAVE_ADDRESS, PHY_CONTROL_REGISTER, 1, &stop))
        return 0;
    const PhyImage& image = phy_config[static_cast<size_t>(row)][static_cast<size_t>(column)];
    if (!IICWrite(PHY_SLAVE_ADDRESS, PHY_IMAGE_OFFSET, PHY_IMAGE_SIZE, image.data()))
        return 0;

    return IICClose();
}
