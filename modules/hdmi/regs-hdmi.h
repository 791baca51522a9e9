// Register addresses (the platform's fixed kernel mapping) and bit names of
// the HDMI transmitter, the display-bus glue, the clock controller and the two
// LCD controllers, and the board check. Shared by the driver and the
// simulated board's register space.
//
// Transmitter registers are 8 bits wide and sit 4 bytes apart; a multi-byte
// value is spread over consecutive registers, least significant byte first.
// Glue, clock and LCD controller registers are 32 bits wide.
#pragma once

#include <cstdint>

constexpr uint32_t bit(unsigned n) { return 1u << n; }

// Never defined: a named value that does not fit its field stops the build
// where it is named.
uint32_t field_value_does_not_fit(void);

// A field of a register: width bits from shift, e.g. bits 6..5 are {5, 2}.
struct Field {
    unsigned shift;
    unsigned width;

    constexpr uint32_t max() const { return (1u << width) - 1u; }
    constexpr uint32_t mask() const { return max() << shift; }
    // The field's value in a register's value.
    constexpr uint32_t get(uint32_t reg) const { return (reg & mask()) >> shift; }
    // A value from outside as the field holds it: cut to its width.
    constexpr uint32_t cut(uint32_t value) const { return value & max(); }
    // A value from outside placed in the field, cut to its width so that it
    // never spills into a neighbouring field.
    constexpr uint32_t put(uint32_t value) const { return cut(value) << shift; }
    // A named value of the field, checked when the driver is compiled.
    consteval uint32_t value(uint32_t value) const
    {
        return value <= max() ? value << shift : field_value_does_not_fit();
    }
};

// Byte n (0 = bits 7..0) of a register image.
constexpr uint8_t image_byte(uint32_t image, unsigned n) { return static_cast<uint8_t>(image >> (8 * n)); }

// The board this driver was built for: decided when the module is compiled.
constexpr bool machine_is_brisa() { return true; }

// ---- display-bus glue (32-bit) ----
inline constexpr uint32_t SOC_HDMI_CONTROL = 0xF025102C;
inline constexpr uint32_t SOC_HDMI_CONTROL_RESET0 = bit(0);
inline constexpr uint32_t SOC_HDMI_CONTROL_RESET1 = bit(1);
inline constexpr uint32_t SOC_HDMI_CONTROL_RESET2 = bit(2);
inline constexpr uint32_t SOC_HDMI_CONTROL_ENABLE = bit(14);
inline constexpr uint32_t SOC_HDMI_CONTROL_LCDC1 = bit(15);  // LCDC1 feeds the transmitter

inline constexpr uint32_t SOC_DISPLAY_POWERDOWN = 0xF0251030;
inline constexpr uint32_t SOC_DISPLAY_POWERDOWN_HDMI = bit(8);

inline constexpr uint32_t SOC_DISPLAY_RESET = 0xF0251034;
inline constexpr uint32_t SOC_DISPLAY_RESET_HDMI = bit(8);

inline constexpr uint32_t SOC_HDMI_POWER = 0xF0404018;
inline constexpr uint32_t SOC_HDMI_POWER_DOWN = bit(1);

// ---- clock controller (32-bit) ----
inline constexpr uint32_t CKC_BASE = 0xF0400000;
inline constexpr uint32_t PCLK_LCD0 = 0xF040008C;
inline constexpr uint32_t PCLK_LCD1 = 0xF0400090;
inline constexpr uint32_t PCLK_SPDIF = 0xF04000F0;
inline constexpr uint32_t PCLK_DAI = 0xF0400110;
// Peripheral clock registers: enable, source, divider.
inline constexpr uint32_t PCLK_ENABLE = bit(28);
inline constexpr Field PCLK_SOURCE{24, 4};
inline constexpr uint32_t PCLK_SOURCE_LCD = PCLK_SOURCE.value(12);
inline constexpr Field PCLK_DIVIDER{0, 12};

// ---- transmitter: interrupt block (8-bit) ----
inline constexpr uint32_t TX_IRQ_ENABLE = 0xF0254000;
// Bit 0 is an interrupt source the driver keeps off (cleared at power-up
// and power-down, never set); bit 6 goes on with the S/PDIF enable at S/PDIF
// set-up and is never cleared. Neither one's role is documented.
inline constexpr uint8_t TX_IRQ_ENABLE_KEPT_OFF = bit(0);
inline constexpr uint8_t TX_IRQ_ENABLE_SPDIF = bit(1);
inline constexpr uint8_t TX_IRQ_ENABLE_WITH_SPDIF = bit(6);

inline constexpr uint32_t TX_IRQ_STATUS = 0xF0254004;
inline constexpr uint8_t TX_IRQ_STATUS_SPDIF = bit(1);

// ---- transmitter: core (8-bit) ----
inline constexpr uint32_t TX_CORE_CONTROL = 0xF0255000;
inline constexpr uint8_t TX_CORE_CONTROL_OUTPUT_ENABLE = bit(0);
inline constexpr uint8_t TX_CORE_CONTROL_AUDIO_ENABLE = bit(2);
inline constexpr uint8_t TX_CORE_CONTROL_YCBCR422 = bit(3);
inline constexpr uint8_t TX_CORE_CONTROL_BLUE_SCREEN = bit(5);

inline constexpr uint32_t TX_PIXEL_CONTROL = 0xF0255004;
inline constexpr Field TX_PIXEL_REPETITION{0, 2};
inline constexpr uint8_t TX_PIXEL_REPETITION_TWICE = TX_PIXEL_REPETITION.value(1);
inline constexpr uint8_t TX_PIXEL_CONTROL_RGB_LIMIT = bit(5);
inline constexpr uint8_t TX_PIXEL_CONTROL_YCBCR_LIMIT = bit(6);
inline constexpr uint8_t TX_PIXEL_CONTROL_RANGE_MASK = TX_PIXEL_CONTROL_RGB_LIMIT | TX_PIXEL_CONTROL_YCBCR_LIMIT;

inline constexpr uint32_t TX_LINK_CONTROL = 0xF0255008;
inline constexpr uint8_t TX_LINK_CONTROL_DVI = 0x22;
inline constexpr uint8_t TX_LINK_CONTROL_HDMI = 0x00;

inline constexpr uint32_t TX_PHY_STATUS = 0xF0255014;

inline constexpr uint32_t TX_MODE_SELECT = 0xF0255040;
inline constexpr uint8_t TX_MODE_SELECT_DVI = 1;
inline constexpr uint8_t TX_MODE_SELECT_HDMI = 2;
inline constexpr uint8_t TX_MODE_SELECT_HDMI_BIT = bit(1);  // tested: HDMI mode in force

// Timing generator: each multi-byte image from its first register, H counts
// in pixel clocks, V counts in lines.
inline constexpr uint32_t TX_REG_STRIDE = 4;
// The register of byte n (0 = bits 7..0) of the image whose byte 0 is at first.
constexpr uint32_t image_register(uint32_t first, unsigned n) { return first + TX_REG_STRIDE * n; }

inline constexpr uint32_t TX_H_BLANK = 0xF02550A0;  // H blanking
inline constexpr unsigned TX_H_BLANK_BYTES = 2;

// The lines of the frame (of field 1 when interlaced) and its blanking lines.
inline constexpr uint32_t TX_V_BLANK = 0xF02550B0;
inline constexpr unsigned TX_V_BLANK_BYTES = 3;
inline constexpr Field TX_V_BLANK_LINES{0, 11};
inline constexpr Field TX_V_BLANK_BLANKING{11, 11};

// V total and H total of the frame.
inline constexpr uint32_t TX_HV_LINE = 0xF02550C0;
inline constexpr unsigned TX_HV_LINE_BYTES = 3;
inline constexpr Field TX_HV_LINE_V_TOTAL{0, 12};
inline constexpr Field TX_HV_LINE_H_TOTAL{12, 12};

inline constexpr uint32_t TX_SYNC_POLARITY = 0xF02550E4;
inline constexpr uint8_t TX_SYNC_POLARITY_NEGATIVE = bit(0);  // negative vertical (and horizontal) sync

inline constexpr uint32_t TX_INTERLACE = 0xF02550E8;

// Where field 2's active lines start, and V total.
inline constexpr uint32_t TX_V_BLANK_F = 0xF0255110;
inline constexpr unsigned TX_V_BLANK_F_BYTES = 3;
inline constexpr Field TX_V_BLANK_F_START{0, 11};
inline constexpr Field TX_V_BLANK_F_TOTAL{11, 12};

// Sync start (front porch - 2), sync end (front porch + sync - 2) and the
// negative horizontal sync.
inline constexpr uint32_t TX_H_SYNC_GEN = 0xF0255120;
inline constexpr unsigned TX_H_SYNC_GEN_BYTES = 3;
inline constexpr Field TX_H_SYNC_GEN_START{0, 10};
inline constexpr Field TX_H_SYNC_GEN_END{10, 10};
inline constexpr uint32_t TX_H_SYNC_GEN_NEGATIVE = bit(20);
inline constexpr unsigned TX_H_SYNC_GEN_OFFSET = 2;

// V_SYNC_GEN1/2: the line where the vertical sync starts (field 1: the front
// porch; field 2: from the start of field 1) and where it ends; V_SYNC_GEN3:
// the same pair in pixel clocks, where in its line field 2's sync starts and ends.
inline constexpr uint32_t TX_V_SYNC_GEN1 = 0xF0255130;
inline constexpr uint32_t TX_V_SYNC_GEN2 = 0xF0255140;
inline constexpr uint32_t TX_V_SYNC_GEN3 = 0xF0255150;
inline constexpr unsigned TX_V_SYNC_GEN_BYTES = 3;
inline constexpr Field TX_V_SYNC_GEN_END{0, 12};
inline constexpr Field TX_V_SYNC_GEN_START{12, 12};

// The second-field generators of a progressive mode.
inline constexpr uint32_t TX_V_BLANK_F_PROGRESSIVE = 0x000000;
inline constexpr uint32_t TX_V_SYNC_GEN_PROGRESSIVE = TX_V_SYNC_GEN_START.value(1) | TX_V_SYNC_GEN_END.value(1);

// ---- transmitter: audio packets and clock regeneration (8-bit) ----
inline constexpr uint32_t TX_AUDIO_PACKET_CONTROL = 0xF0255160;
inline constexpr Field TX_AUDIO_PACKET_TYPE{5, 2};
inline constexpr uint8_t TX_AUDIO_PACKET_SAMPLE = TX_AUDIO_PACKET_TYPE.value(0);
inline constexpr uint8_t TX_AUDIO_PACKET_ONE_BIT = TX_AUDIO_PACKET_TYPE.value(1);  // DSD
inline constexpr uint8_t TX_AUDIO_PACKET_HBR = TX_AUDIO_PACKET_TYPE.value(2);
inline constexpr uint8_t TX_AUDIO_PACKET_DST = TX_AUDIO_PACKET_TYPE.value(3);
inline constexpr Field TX_AUDIO_PACKET_LAYOUT{0, 5};      // the layout bit and the pairs sent
inline constexpr uint8_t TX_AUDIO_PACKET_LAYOUT_1 = bit(4);  // HDMI sample packet layout 1: above two channels
inline constexpr Field TX_AUDIO_PACKET_PAIRS{0, 4};       // one bit for each pair of channels

inline constexpr uint32_t TX_CLOCK_REGEN_CONTROL = 0xF0255180;
inline constexpr uint8_t TX_CLOCK_REGEN_ON = 4;
inline constexpr uint8_t TX_CLOCK_REGEN_OFF = 0;

inline constexpr uint32_t TX_CLOCK_REGEN_N = 0xF02551A0;  // N bits 7:0 first
inline constexpr unsigned TX_CLOCK_REGEN_N_BYTES = 3;
inline constexpr Field TX_CLOCK_REGEN_N_VALUE{0, 20};

// ---- transmitter: General Control Packet (8-bit) ----
inline constexpr uint32_t TX_GCP_CONTROL = 0xF02551C0;
inline constexpr uint8_t TX_GCP_CONTROL_SEND = 0x0E;
inline constexpr uint8_t TX_GCP_CONTROL_OFF = 0x00;

// HDMI General Control Packet subpacket bytes.
inline constexpr uint32_t TX_GCP_BYTE0 = 0xF02551D0;
inline constexpr uint8_t TX_GCP_SET_AVMUTE = bit(0);
inline constexpr uint8_t TX_GCP_CLEAR_AVMUTE = bit(4);

inline constexpr uint32_t TX_GCP_BYTE1 = 0xF02551D4;
inline constexpr Field TX_GCP_CD{0, 4};  // colour depth
inline constexpr uint8_t TX_GCP_CD_24 = TX_GCP_CD.value(4);
inline constexpr uint8_t TX_GCP_CD_30 = TX_GCP_CD.value(5);
inline constexpr uint8_t TX_GCP_CD_36 = TX_GCP_CD.value(6);
inline constexpr uint8_t TX_GCP_CD_48 = TX_GCP_CD.value(7);

// ---- transmitter: InfoFrames (8-bit) ----
// The transmitter sends each frame's header (type, version, length) itself;
// its checksum and data bytes are registers.
inline constexpr uint8_t TX_INFOFRAME_SEND = 2;
inline constexpr uint8_t TX_INFOFRAME_OFF = 0;

inline constexpr uint32_t TX_AVI_INFOFRAME_CONTROL = 0xF0255300;
inline constexpr uint32_t TX_AVI_INFOFRAME_CHECKSUM = 0xF0255310;
inline constexpr uint32_t TX_AVI_INFOFRAME_DATA = 0xF0255320;  // byte 1; byte n at + 4*(n-1)
inline constexpr uint8_t TX_AVI_INFOFRAME_TYPE = 0x82;
inline constexpr uint8_t TX_AVI_INFOFRAME_VERSION = 2;
inline constexpr unsigned TX_AVI_INFOFRAME_LENGTH = 13;

// Address of InfoFrame data byte n (1-based) of the frame whose byte 1 is at base.
constexpr uint32_t infoframe_byte(uint32_t base, unsigned n) { return image_register(base, n - 1); }

// AVI InfoFrame data bytes, as CEA-861 lays them out.
inline constexpr uint32_t TX_AVI_BYTE1 = infoframe_byte(TX_AVI_INFOFRAME_DATA, 1);
inline constexpr Field AVI_Y{5, 2};  // colour space
inline constexpr uint8_t AVI_A0 = bit(4);  // active format present
inline constexpr uint8_t AVI_Y_YCBCR422 = AVI_Y.value(1);
inline constexpr uint8_t AVI_Y_YCBCR444 = AVI_Y.value(2);

inline constexpr uint32_t TX_AVI_BYTE2 = infoframe_byte(TX_AVI_INFOFRAME_DATA, 2);
inline constexpr Field AVI_C{6, 2};  // colorimetry
inline constexpr Field AVI_M{4, 2};  // picture aspect
inline constexpr uint8_t AVI_M_NONE = AVI_M.value(0);
inline constexpr uint8_t AVI_M_4_3 = AVI_M.value(1);
inline constexpr uint8_t AVI_M_16_9 = AVI_M.value(2);
inline constexpr Field AVI_R{0, 4};  // active format aspect
inline constexpr uint8_t AVI_R_SAME_AS_PICTURE = AVI_R.value(8);

inline constexpr uint32_t TX_AVI_BYTE3 = infoframe_byte(TX_AVI_INFOFRAME_DATA, 3);
inline constexpr Field AVI_Q{2, 2};  // RGB quantisation range
inline constexpr uint8_t AVI_Q_LIMITED = AVI_Q.value(1);
inline constexpr uint8_t AVI_Q_FULL = AVI_Q.value(2);

inline constexpr uint32_t TX_AVI_BYTE4 = infoframe_byte(TX_AVI_INFOFRAME_DATA, 4);
inline constexpr Field AVI_VIC{0, 7};  // video identification code

inline constexpr uint32_t TX_AVI_BYTE5 = infoframe_byte(TX_AVI_INFOFRAME_DATA, 5);
inline constexpr Field AVI_PR{0, 4};  // pixel repetition factor: the transmitter repeats at most once
inline constexpr uint8_t AVI_PR_NONE = AVI_PR.value(0);
inline constexpr uint8_t AVI_PR_TWICE = AVI_PR.value(1);

inline constexpr uint32_t TX_AUDIO_INFOFRAME_CONTROL = 0xF0255360;
inline constexpr uint32_t TX_AUDIO_INFOFRAME_CHECKSUM = 0xF0255370;
inline constexpr uint32_t TX_AUDIO_INFOFRAME_DATA = 0xF0255380;  // byte 1; byte n at + 4*(n-1)
inline constexpr uint8_t TX_AUDIO_INFOFRAME_TYPE = 0x84;
inline constexpr uint8_t TX_AUDIO_INFOFRAME_VERSION = 1;
inline constexpr unsigned TX_AUDIO_INFOFRAME_LENGTH = 10;

// Audio InfoFrame data bytes, as CEA-861 lays them out.
inline constexpr uint32_t TX_AUI_BYTE1 = infoframe_byte(TX_AUDIO_INFOFRAME_DATA, 1);  // channel count - 1
inline constexpr Field AUI_CT{4, 4};  // coding type (0: refer to the stream header)
inline constexpr Field AUI_CC{0, 3};  // channel count - 1 (0: refer to the stream header)
inline constexpr uint32_t TX_AUI_BYTE2 = infoframe_byte(TX_AUDIO_INFOFRAME_DATA, 2);
inline constexpr Field AUI_SF{2, 3};  // sample frequency code (0: refer to the stream header)
inline constexpr Field AUI_SS{0, 2};  // sample size code (0: refer to the stream header)
inline constexpr uint32_t TX_AUI_BYTE4 = infoframe_byte(TX_AUDIO_INFOFRAME_DATA, 4);  // speaker allocation
// Data byte 5 as the frame carries it: down-mix inhibit and level shift; the
// transmitter sends its register's bits 4:0 there shifted up by 3.
inline constexpr uint32_t TX_AUI_BYTE5 = infoframe_byte(TX_AUDIO_INFOFRAME_DATA, 5);
inline constexpr unsigned TX_AUI_SHIFTED_BYTE = 5;
inline constexpr unsigned TX_AUI_BYTE5_SHIFT = 3;
inline constexpr uint8_t AUI_DM_INH = bit(7);
inline constexpr Field AUI_LSV{3, 4};

// ---- transmitter: deep colour (8-bit) ----
inline constexpr uint32_t TX_DEEP_COLOR_CONTROL = 0xF02555C0;
inline constexpr uint8_t TX_DEEP_COLOR_24 = 0;
inline constexpr uint8_t TX_DEEP_COLOR_30 = 1;
inline constexpr uint8_t TX_DEEP_COLOR_36 = 2;
inline constexpr uint32_t TX_DEEP_COLOR_START = 0xF02555C4;    // written 2 at start
inline constexpr uint8_t TX_DEEP_COLOR_START_VALUE = 2;

// ---- S/PDIF receiver (8-bit) ----
inline constexpr uint32_t SPDIF_RX_CLOCK = 0xF0257000;
inline constexpr uint8_t SPDIF_RX_CLOCK_OFF = 0;  // written 0, then 1, at set-up
inline constexpr uint8_t SPDIF_RX_CLOCK_ON = 1;
inline constexpr uint32_t SPDIF_RX_OPERATION = 0xF0257004;
inline constexpr uint8_t SPDIF_RX_OFF = 0;
inline constexpr uint8_t SPDIF_RX_SEARCHING = 1;
inline constexpr uint8_t SPDIF_RX_RUNNING = 3;

inline constexpr uint32_t SPDIF_RX_IRQ_MASK = 0xF0257008;
inline constexpr uint8_t SPDIF_RX_IRQ_MASK_NLPCM = 0xFF;
inline constexpr uint8_t SPDIF_RX_IRQ_MASK_LPCM = 0x87;

// The receiver's interrupt causes, the same bits in its mask and its
// status (write back the value read to clear). Bit 1 is in every lock; bit 4
// comes with a non-linear stream, bit 3 with some linear ones.
inline constexpr uint32_t SPDIF_RX_IRQ_STATUS = 0xF025700C;
inline constexpr uint8_t SPDIF_RX_CAUSE_LOCK = bit(1);
inline constexpr uint8_t SPDIF_RX_CAUSE_LPCM = bit(3);
inline constexpr uint8_t SPDIF_RX_CAUSE_NLPCM = bit(4);
inline constexpr uint32_t SPDIF_RX_CONFIG0 = 0xF0257010;     // 0x0F at set-up
inline constexpr uint32_t SPDIF_RX_CONFIG1 = 0xF0257020;     // 0x0B at set-up
inline constexpr uint8_t SPDIF_RX_CONFIG0_VALUE = 0x0F;
inline constexpr uint8_t SPDIF_RX_CONFIG1_VALUE = 0x0B;

// ---- audio input (8-bit) ----
inline constexpr uint32_t AUDIO_INPUT_ENABLE = 0xF0258000;
inline constexpr uint8_t AUDIO_INPUT_ON = 1;  // I2S or S/PDIF
inline constexpr uint8_t AUDIO_INPUT_OFF = 0;
inline constexpr uint32_t AUDIO_INPUT_CONFIG0 = 0xF0258004;  // 0x00 at I2S set-up
inline constexpr uint8_t AUDIO_INPUT_CONFIG0_I2S = 0x00;
inline constexpr uint32_t I2S_FORMAT = 0xF0258008;
inline constexpr Field I2S_FORMAT_DATA{0, 2};  // data format
inline constexpr Field I2S_FORMAT_BPC{2, 2};   // bits per channel
inline constexpr Field I2S_FORMAT_CLK{4, 2};   // bit clocks per frame
inline constexpr uint32_t AUDIO_INPUT_CONFIG1 = 0xF025801C;  // 0x00 at I2S set-up
inline constexpr uint8_t AUDIO_INPUT_CONFIG1_I2S = 0x00;
inline constexpr uint32_t AUDIO_INPUT_SELECT = 0xF0258020;
inline constexpr uint8_t AUDIO_INPUT_SELECT_I2S = 0x17;
inline constexpr uint8_t AUDIO_INPUT_SELECT_SPDIF = 0x01;
inline constexpr uint8_t AUDIO_INPUT_SELECT_DSD = 0x19;

inline constexpr uint32_t CHANNEL_STATUS_UPDATE = 0xF0258024;
inline constexpr uint8_t CHANNEL_STATUS_UPDATE_LATCH = 1;  // takes the channel-status bytes into use
inline constexpr uint32_t CHANNEL_STATUS_BYTE = 0xF0258028;  // byte 0; byte n at + 4*n
inline constexpr unsigned CHANNEL_STATUS_LENGTH = 5;
constexpr uint32_t channel_status_byte(unsigned n) { return image_register(CHANNEL_STATUS_BYTE, n); }
// IEC 60958 consumer channel status.
inline constexpr uint8_t CS_BYTE0_NLPCM = bit(1);      // byte 0: non-linear PCM
inline constexpr Field CS_CHANNEL_NUMBER{4, 4};        // byte 2
inline constexpr Field CS_SAMPLE_FREQ{0, 4};           // byte 3
inline constexpr Field CS_WORD_LENGTH{0, 4};           // byte 4

inline constexpr uint32_t AUDIO_INPUT_CONFIG2 = 0xF0258054;  // 0xFF I2S/S/PDIF, 0x3F DSD
inline constexpr uint8_t AUDIO_INPUT_CONFIG2_PCM = 0xFF;
inline constexpr uint8_t AUDIO_INPUT_CONFIG2_DSD = 0x3F;
inline constexpr uint32_t AUDIO_INPUT_CONFIG3 = 0xF0258058;  // 0x03 I2S/S/PDIF, 0xFC DSD
inline constexpr uint8_t AUDIO_INPUT_CONFIG3_PCM = 0x03;
inline constexpr uint8_t AUDIO_INPUT_CONFIG3_DSD = 0xFC;

// ---- LCD controllers (32-bit; offsets from the controller base) ----
inline constexpr uint32_t LCDC0_BASE = 0xF0200000;
inline constexpr uint32_t LCDC1_BASE = 0xF0204000;

inline constexpr uint32_t LCTRL = 0x00;
inline constexpr uint32_t LCTRL_EN = bit(0);
inline constexpr uint32_t LCTRL_STN = bit(5);
inline constexpr uint32_t LCTRL_TFT = bit(6);
inline constexpr uint32_t LCTRL_TV = bit(7);
inline constexpr uint32_t LCTRL_NI = bit(8);
inline constexpr uint32_t LCTRL_DP = bit(9);
inline constexpr uint32_t LCTRL_YCBCR = bit(10);
inline constexpr uint32_t LCTRL_IP = bit(12);
inline constexpr uint32_t LCTRL_IH = bit(13);
inline constexpr uint32_t LCTRL_IV = bit(14);
inline constexpr uint32_t LCTRL_ID = bit(15);
// The flags of a timing record, bits 15..12 and 9..5.
inline constexpr uint32_t LCTRL_FLAGS_MASK = LCTRL_ID | LCTRL_IV | LCTRL_IH | LCTRL_IP | LCTRL_DP | LCTRL_NI | LCTRL_TV |
                                             LCTRL_TFT | LCTRL_STN;
inline constexpr Field LCTRL_FORMAT{16, 4};
inline constexpr uint32_t LCTRL_FORMAT_RGB = LCTRL_FORMAT.value(12);
inline constexpr uint32_t LCTRL_FORMAT_YCBCR = LCTRL_FORMAT.value(8);

inline constexpr uint32_t LCLKDIV = 0x08;
inline constexpr uint32_t LCLKDIV_VALUE = 0x80000000;

// Horizontal timing, in pixel clocks, each count one less than it stands for.
inline constexpr uint32_t LHTIME1 = 0x0C;
inline constexpr Field LHTIME1_LPW{16, 16};  // sync width
inline constexpr Field LHTIME1_LPC{0, 16};   // active pixels
inline constexpr uint32_t LHTIME2 = 0x10;
inline constexpr Field LHTIME2_LSWC{16, 16};  // back porch
inline constexpr Field LHTIME2_LEWC{0, 16};   // front porch

// Vertical timing, in lines (half lines when interlaced), each count one less
// than it stands for: LVTIME1 and LVTIME2 for the first field, LVTIME3 and
// LVTIME4 for the second; LVTIME1 also holds vdb and vdf.
inline constexpr uint32_t LVTIME1 = 0x14;
inline constexpr Field LVTIME1_VDB{27, 5};
inline constexpr Field LVTIME1_VDF{22, 5};
inline constexpr Field LVTIME1_FPW{16, 6};  // sync lines
inline constexpr Field LVTIME1_FLC{0, 16};  // active lines
inline constexpr uint32_t LVTIME2 = 0x18;
inline constexpr Field LVTIME2_FSWC{16, 16};  // back porch
inline constexpr Field LVTIME2_FEWC{0, 16};   // front porch
inline constexpr uint32_t LVTIME3 = 0x1C;
inline constexpr Field LVTIME3_FPW2{16, 16};
inline constexpr Field LVTIME3_FLC2{0, 16};
inline constexpr uint32_t LVTIME4 = 0x20;
inline constexpr Field LVTIME4_FSWC2{16, 16};
inline constexpr Field LVTIME4_FEWC2{0, 16};

// The display size, in pixels and lines.
inline constexpr uint32_t LDS = 0x4C;
inline constexpr Field LDS_HEIGHT{16, 16};
inline constexpr Field LDS_WIDTH{0, 16};

inline constexpr uint32_t LSTATUS = 0x50;
inline constexpr uint32_t LSTATUS_BUSY = bit(30);

// The image layers' control registers.
inline constexpr uint32_t LI0C = 0x78;
inline constexpr uint32_t LI1C = 0xB0;
inline constexpr uint32_t LI2C = 0xE8;
inline constexpr uint32_t LIxC_INTERLACE = bit(31);
