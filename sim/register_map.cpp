/*
 * Builds the rows from which a RegisterSpace is declared: name, address, width and, for two status
 * registers, the write masks. Single registers are listed through ROW, byte-wise images through
 * image(), and the two LCD controllers through lcd_controller(), which lays one list of offsets
 * over two base addresses. An address left out of the table cannot take a hook or a watch later:
 * RegisterSpace::row() aborts on it.
 */
#include "register_map.h"

#include <string>

#include "modules/hdmi/regs-hdmi.h"

namespace sim {
namespace {

using Row = RegisterSpace::Row;

// The rows of an image of n consecutive transmitter registers from first,
// named NAME[first_index], NAME[first_index + 1], ...
void image(std::vector<Row>& rows, const std::string& name, uint32_t first, unsigned n, unsigned first_index = 0)
{
    // first_index shifts the name and not the address: with 1, the byte at image_register(first,
    // 0) is called NAME[1].
    for (unsigned i = 0; i < n; ++i)
        rows.push_back({name + "[" + std::to_string(first_index + i) + "]", image_register(first, i), 8});
}

void lcd_controller(std::vector<Row>& rows, const std::string& name, uint32_t base)
{
// The # operator takes reg as it is spelled, giving "LCDC0.LCTRL", while the (reg) beside it
// expands to the offset added to base.
#define LCDC_ROW(reg) rows.push_back({name + "." #reg, base + (reg), 32})
    LCDC_ROW(LCTRL);
    LCDC_ROW(LCLKDIV);
    LCDC_ROW(LHTIME1);
    LCDC_ROW(LHTIME2);
    LCDC_ROW(LVTIME1);
    LCDC_ROW(LVTIME2);
    LCDC_ROW(LVTIME3);
    LCDC_ROW(LVTIME4);
    LCDC_ROW(LDS);
    LCDC_ROW(LSTATUS);
    LCDC_ROW(LI0C);
    LCDC_ROW(LI1C);
    LCDC_ROW(LI2C);
#undef LCDC_ROW
}

}  // namespace

std::vector<Row> soc_registers()
{
    std::vector<Row> rows;
// Extra arguments follow the field order of Row after width: reset, ro, w1c. __VA_OPT__ leaves the
// comma out when there are none, and the fields not given keep their defaults.
#define ROW(reg, width, ...) rows.push_back({#reg, reg, width __VA_OPT__(, ) __VA_ARGS__})
#define IMAGE(reg, n) image(rows, #reg, reg, n)
    // display-bus glue
    ROW(SOC_HDMI_CONTROL, 32);
    ROW(SOC_DISPLAY_POWERDOWN, 32);
    ROW(SOC_DISPLAY_RESET, 32);
    ROW(SOC_HDMI_POWER, 32);

    // clock controller
    ROW(PCLK_LCD0, 32);
    ROW(PCLK_LCD1, 32);
    ROW(PCLK_SPDIF, 32);
    ROW(PCLK_DAI, 32);

    // transmitter: interrupt block; the S/PDIF bit follows the receiver's
    // pending causes
    ROW(TX_IRQ_ENABLE, 8);
    // The mask lands in ro, so a driver write leaves this bit as stored; it changes from the board
    // side, for example through poke() or a RegisterView.
    ROW(TX_IRQ_STATUS, 8, 0, TX_IRQ_STATUS_SPDIF);

    // transmitter: core
    ROW(TX_CORE_CONTROL, 8);
    ROW(TX_PIXEL_CONTROL, 8);
    ROW(TX_LINK_CONTROL, 8);
    ROW(TX_PHY_STATUS, 8);
    ROW(TX_MODE_SELECT, 8);
    IMAGE(TX_H_BLANK, TX_H_BLANK_BYTES);
    IMAGE(TX_V_BLANK, TX_V_BLANK_BYTES);
    IMAGE(TX_HV_LINE, TX_HV_LINE_BYTES);
    ROW(TX_SYNC_POLARITY, 8);
    ROW(TX_INTERLACE, 8);
    IMAGE(TX_V_BLANK_F, TX_V_BLANK_F_BYTES);
    IMAGE(TX_H_SYNC_GEN, TX_H_SYNC_GEN_BYTES);
    IMAGE(TX_V_SYNC_GEN1, TX_V_SYNC_GEN_BYTES);
    IMAGE(TX_V_SYNC_GEN2, TX_V_SYNC_GEN_BYTES);
    IMAGE(TX_V_SYNC_GEN3, TX_V_SYNC_GEN_BYTES);

    // transmitter: audio packets, clock regeneration, General Control Packet
    ROW(TX_AUDIO_PACKET_CONTROL, 8);
    ROW(TX_CLOCK_REGEN_CONTROL, 8);
    IMAGE(TX_CLOCK_REGEN_N, TX_CLOCK_REGEN_N_BYTES);
    ROW(TX_GCP_CONTROL, 8);
    ROW(TX_GCP_BYTE0, 8);
    ROW(TX_GCP_BYTE1, 8);

    // transmitter: InfoFrames
    ROW(TX_AVI_INFOFRAME_CONTROL, 8);
    ROW(TX_AVI_INFOFRAME_CHECKSUM, 8);
    image(rows, "TX_AVI_INFOFRAME_DATA", TX_AVI_INFOFRAME_DATA, TX_AVI_INFOFRAME_LENGTH, 1);
    ROW(TX_AUDIO_INFOFRAME_CONTROL, 8);
    ROW(TX_AUDIO_INFOFRAME_CHECKSUM, 8);
    image(rows, "TX_AUDIO_INFOFRAME_DATA", TX_AUDIO_INFOFRAME_DATA, TX_AUDIO_INFOFRAME_LENGTH, 1);

    // transmitter: deep colour
    ROW(TX_DEEP_COLOR_CONTROL, 8);
    ROW(TX_DEEP_COLOR_START, 8);

    // S/PDIF receiver: its causes stay pending until written back
    ROW(SPDIF_RX_CLOCK, 8);
    ROW(SPDIF_RX_OPERATION, 8);
    ROW(SPDIF_RX_IRQ_MASK, 8);
    // The last argument is w1c: with 0x03 pending, a written 0x01 leaves 0x02. A driver write
    // cannot raise a cause here, which is what poke_bits() is for.
    ROW(SPDIF_RX_IRQ_STATUS, 8, 0, 0, 0xFF);
    ROW(SPDIF_RX_CONFIG0, 8);
    ROW(SPDIF_RX_CONFIG1, 8);

    // audio input
    ROW(AUDIO_INPUT_ENABLE, 8);
    ROW(AUDIO_INPUT_CONFIG0, 8);
    ROW(I2S_FORMAT, 8);
    ROW(AUDIO_INPUT_CONFIG1, 8);
    ROW(AUDIO_INPUT_SELECT, 8);
    ROW(CHANNEL_STATUS_UPDATE, 8);
    IMAGE(CHANNEL_STATUS_BYTE, CHANNEL_STATUS_LENGTH);
    ROW(AUDIO_INPUT_CONFIG2, 8);
    ROW(AUDIO_INPUT_CONFIG3, 8);
#undef IMAGE
#undef ROW

    lcd_controller(rows, "LCDC0", LCDC0_BASE);
    lcd_controller(rows, "LCDC1", LCDC1_BASE);
    return rows;
}

}  // namespace sim
