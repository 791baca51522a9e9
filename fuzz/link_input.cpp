/*
 * Translates between a flat byte string and the state of a link: register values, PHY and EDID.
 * The constructor turns the address table into a list of addresses and byte widths, and load and
 * make both walk that list, so its order is the layout of the input. The two must consume and
 * produce the same bytes in the same order, or an input made from a run would load as another
 * state.
 */
#include "link_input.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "modules/hdmi/regs-hdmi.h"
#include "sim/register_map.h"

namespace fuzz {
namespace {

// The registers read_link reads, grouped as it reads them: the output and
// its feed, the timing, the InfoFrames, the audio and the General Control
// Packet. A multi-byte image counts byte by byte.
std::vector<uint32_t> link_register_addresses()
{
    // Adding, removing or moving an entry shifts every byte after it, so inputs stored earlier
    // then load differently.
    std::vector<uint32_t> addrs = {
        TX_CORE_CONTROL, TX_MODE_SELECT,  SOC_HDMI_CONTROL, LCDC0_BASE + LCTRL,    LCDC1_BASE + LCTRL,
        PCLK_LCD0,       PCLK_LCD1,       TX_DEEP_COLOR_CONTROL, TX_SYNC_POLARITY, TX_INTERLACE,
        TX_PIXEL_CONTROL,
    };
    auto image = [&addrs](uint32_t first, unsigned bytes) {
        for (unsigned n = 0; n < bytes; ++n)
            addrs.push_back(image_register(first, n));
    };
    image(TX_H_BLANK, TX_H_BLANK_BYTES);
    image(TX_V_BLANK, TX_V_BLANK_BYTES);
    image(TX_HV_LINE, TX_HV_LINE_BYTES);
    image(TX_H_SYNC_GEN, TX_H_SYNC_GEN_BYTES);
    image(TX_V_SYNC_GEN1, TX_V_SYNC_GEN_BYTES);
    image(TX_V_BLANK_F, TX_V_BLANK_F_BYTES);
    image(TX_V_SYNC_GEN2, TX_V_SYNC_GEN_BYTES);
    image(TX_V_SYNC_GEN3, TX_V_SYNC_GEN_BYTES);

    addrs.push_back(TX_AVI_INFOFRAME_CONTROL);
    image(TX_AVI_INFOFRAME_DATA, TX_AVI_INFOFRAME_LENGTH);
    addrs.push_back(TX_AVI_INFOFRAME_CHECKSUM);
    addrs.push_back(TX_AUDIO_INFOFRAME_CONTROL);
    image(TX_AUDIO_INFOFRAME_DATA, TX_AUDIO_INFOFRAME_LENGTH);
    addrs.push_back(TX_AUDIO_INFOFRAME_CHECKSUM);

    addrs.insert(addrs.end(), {AUDIO_INPUT_SELECT, TX_AUDIO_PACKET_CONTROL, TX_CLOCK_REGEN_CONTROL});
    image(TX_CLOCK_REGEN_N, TX_CLOCK_REGEN_N_BYTES);
    for (unsigned n : {0u, 2u, 3u, 4u})  // IEC 60958 channel status: PCM, channel, rate, word length
        addrs.push_back(channel_status_byte(n));

    addrs.insert(addrs.end(), {TX_GCP_CONTROL, TX_GCP_BYTE0, TX_GCP_BYTE1});
    return addrs;
}

constexpr size_t kImages = phy_config.size() * phy_config[0].size();
constexpr uint8_t kReadyBit = 0x01;

// Image n of the PHY's programming table: row n / 3, column n % 3.
const PhyImage& table_image(size_t n) { return phy_config[n / phy_config[0].size()][n % phy_config[0].size()]; }

}  // namespace

LinkInput::LinkInput()
{
    std::unordered_map<uint32_t, unsigned> widths;
    for (const sim::RegisterSpace::Row& row : sim::soc_registers())
        widths[row.addr] = row.width;
    for (uint32_t addr : link_register_addresses()) {
        auto width = widths.find(addr);
        if (width == widths.end()) {
            std::fprintf(stderr, "link input: 0x%08X is no register of the board\n", addr);
            std::abort();
        }
        // The map gives widths in bits: 32 becomes 4 bytes of input.
        registers_.push_back({addr, width->second / 8});
    }
}

void LinkInput::load(std::span<const uint8_t> input, sim::RegisterSpace& registers, sim::PhyState& phy,
                     std::vector<uint8_t>& edid) const
{
    size_t at = 0;
    // The position advances past the end too, so it can exceed the input's size.
    auto next = [&]() -> uint8_t { return at < input.size() ? input[at++] : (++at, 0); };
    for (const Register& reg : registers_) {
        uint32_t value = 0;
        // Bytes 78 56 34 12 (hex) give 0x12345678.
        for (unsigned n = 0; n < reg.bytes; ++n)
            value |= static_cast<uint32_t>(next()) << (8 * n);
        registers.poke(reg.addr, value);
    }
    phy.ready = (next() & kReadyBit) != 0;
    const size_t image = next();
    // Read even when an image is named, so that the EDID starts at the same place either way.
    for (uint8_t& byte : phy.registers)
        byte = next();
    // The bound also keeps table_image inside the table: 7 picks row 2, column 1, while 200 leaves
    // the bytes just read.
    if (image < kImages)
        phy.registers = table_image(image);
    // Clamped because a short input leaves the position beyond its end; the EDID is then empty.
    edid.assign(input.begin() + static_cast<std::ptrdiff_t>(std::min(at, input.size())), input.end());
}

std::vector<uint8_t> LinkInput::make(const sim::RegisterSpace& registers, const sim::PhyState& phy,
                                     std::span<const uint8_t> edid) const
{
    std::vector<uint8_t> input;
    for (const Register& reg : registers_) {
        uint32_t value = registers.peek(reg.addr);
        for (unsigned n = 0; n < reg.bytes; ++n)
            input.push_back(static_cast<uint8_t>(value >> (8 * n)));
    }
    input.push_back(phy.ready ? kReadyBit : 0);
    size_t image = 0;
    // The first equal image wins; a duplicate further on would load the same registers.
    while (image < kImages && table_image(image) != phy.registers)
        ++image;
    input.push_back(static_cast<uint8_t>(image));  // kImages: none of them
    // Written even when an image was found, as load steps over these bytes before it reaches the
    // EDID.
    input.insert(input.end(), phy.registers.begin(), phy.registers.end());
    input.insert(input.end(), edid.begin(), edid.end());
    return input;
}

}  // namespace fuzz
