#include "sink_capabilities.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace sim {
namespace {

constexpr size_t kBlockSize = 128;
constexpr size_t kRevisionByte = 19;
constexpr size_t kExtensionCountByte = 126;
constexpr size_t kFirstDescriptor = 54;
constexpr size_t kDescriptorSize = 18;
constexpr size_t kDescriptors = 4;
constexpr uint8_t kRangeLimitsTag = 0xFD;

constexpr uint8_t kCeaExtensionTag = 0x02;
constexpr uint8_t kCeaDataBlocksRevision = 3;  // CEA-861-A and before have no data block collection
constexpr size_t kCeaCollectionStart = 4;  // byte 4: the first data block
constexpr uint8_t kCeaUnderscanBasicAudio = 0x40;
constexpr uint8_t kCeaYcbcr444 = 0x20;
constexpr uint8_t kCeaYcbcr422 = 0x10;
constexpr unsigned kAudioBlock = 1, kVideoBlock = 2, kVendorBlock = 3;
constexpr size_t kHdmiVsdbMinLength = 5;
constexpr std::array<uint8_t, 3> kHdmiOui = {0x03, 0x0C, 0x00};  // IEEE 0x000C03, least significant first

// The position in this table is the bit number in a descriptor's rate byte, so the order matters.
constexpr std::array<unsigned, 7> kSadRates = {32000, 44100, 48000, 88200, 96000, 176400, 192000};

using Block = const uint8_t*;

DetailedTiming detailed_timing(Block d)
{
    DetailedTiming t{};
    // Stored little-endian in units of 10 kHz: bytes 0x02 0x3A give 0x3A02 = 14850, so 148500 kHz.
    t.pixel_clock_khz = (d[0] | d[1] << 8) * 10u;
    // Active and blanking sizes have 12 bits, the upper four packed in a shared byte: d[2] = 0x80
    // with d[4] = 0x70 gives 0x780 = 1920.
    t.h_active = d[2] | (d[4] & 0xF0) << 4;
    t.h_blank = d[3] | (d[4] & 0x0F) << 8;
    t.v_active = d[5] | (d[7] & 0xF0) << 4;
    t.v_blank = d[6] | (d[7] & 0x0F) << 8;
    // Byte 11 holds the top two bits of all four sync fields, which makes the horizontal ones 10
    // bits wide and the vertical ones 6.
    t.h_front = d[8] | (d[11] & 0xC0) << 2;
    t.h_sync = d[9] | (d[11] & 0x30) << 4;
    t.v_front = (d[10] >> 4) | (d[11] & 0x0C) << 2;
    t.v_sync = (d[10] & 0x0F) | (d[11] & 0x03) << 4;
    t.interlaced = (d[17] & 0x80) != 0;
    if ((d[17] & 0x18) == 0x18) {  // digital separate sync
        t.v_sync_positive = (d[17] & 0x04) != 0;
        t.h_sync_positive = (d[17] & 0x02) != 0;
    }
    return t;
}

// A zero pixel clock marks a descriptor that is no timing: in the base block its tag is in byte 3,
// in an extension it ends the list.
bool is_timing(Block d) { return d[0] != 0 || d[1] != 0; }

// E-EDID 1.4 adds 255 to a limit as byte 4 says, per direction (bits 1-0
// vertical, 3-2 horizontal): 10 to the maximum, 11 to both. An E-EDID 1.3
// block has the byte reserved.
RangeLimits range_limits(Block d, uint8_t revision)
{
    unsigned offsets = revision >= 4 ? d[4] : 0;
    auto max_offset = [&](unsigned shift) { return (offsets >> shift & 0x2) ? 255u : 0u; };
    auto min_offset = [&](unsigned shift) { return (offsets >> shift & 0x3) == 0x3 ? 255u : 0u; };
    // The pixel clock limit comes in steps of 10 MHz: 17 gives 170000 kHz, and 0 stays 0, which
    // means not given.
    return RangeLimits{d[5] + min_offset(0), d[6] + max_offset(0), d[7] + min_offset(2), d[8] + max_offset(2),
                       d[9] * 10000u};
}

void read_base_block(Block base, SinkCapabilities& sink)
{
    // The four descriptors fill bytes 54 to 125, right up to the extension count. Of several range
    // limits descriptors the first one counts.
    for (size_t i = 0; i < kDescriptors; ++i) {
        Block d = base + kFirstDescriptor + i * kDescriptorSize;
        if (is_timing(d))
            sink.dtds.push_back(detailed_timing(d));
        else if (d[3] == kRangeLimitsTag && !sink.range_limits)
            sink.range_limits = range_limits(d, base[kRevisionByte]);
    }
}

void read_data_block(unsigned tag, Block payload, size_t length, SinkCapabilities& sink)
{
    switch (tag) {
    case kAudioBlock:
        // Three bytes per descriptor, and an incomplete one at the end is dropped: length 7 gives
        // two. The channel count is stored less one, so a first byte of 0x09 means format 1 with 2
        // channels.
        for (size_t i = 0; i + 3 <= length; i += 3)
            sink.audio.push_back({(payload[i] >> 3) & 0x0Fu, (payload[i] & 0x07u) + 1, payload[i + 1]});
        break;
    case kVideoBlock:
        for (size_t i = 0; i < length; ++i) {
            // For example 144 becomes VIC 16, while 16 and codes above 192 are kept as they are.
            unsigned svd = payload[i];
            // CEA-861: codes 129 to 192 are VIC 1 to 64 marked native.
            sink.vics.push_back(svd >= 129 && svd <= 192 ? svd & 0x7F : svd);
        }
        break;
    case kVendorBlock:
        // The first HDMI VSDB counts: the OUI and the source physical address at least.
        if (sink.hdmi || length < kHdmiVsdbMinLength || payload[0] != kHdmiOui[0] || payload[1] != kHdmiOui[1] ||
            payload[2] != kHdmiOui[2])
            break;
        sink.hdmi = true;
        // The bytes after the physical address are optional; without them the deep colour flags
        // stay false and the clock limit 0.
        if (length > 5) {
            sink.deep_colour_48 = (payload[5] & 0x40) != 0;
            sink.deep_colour_36 = (payload[5] & 0x20) != 0;
            sink.deep_colour_30 = (payload[5] & 0x10) != 0;
            sink.deep_colour_ycbcr444 = (payload[5] & 0x08) != 0;
        }
        if (length > 6)
            sink.max_tmds_clock_khz = payload[6] * 5000u;
        break;
    default:
        break;
    }
}

// The header's flags, the data block collection and the detailed timings, as
// the library reads them: the data blocks are those whose header byte comes
// before the DTD offset d (before the checksum byte when d lies beyond it),
// each cut at the end of the extension only; d = 127 leaves data blocks up
// to byte 126 and no room for a timing.
void read_cea_extension(Block ext, SinkCapabilities& sink)
{
    sink.basic_audio = sink.basic_audio || (ext[3] & kCeaUnderscanBasicAudio) != 0;
    sink.ycbcr444 = sink.ycbcr444 || (ext[3] & kCeaYcbcr444) != 0;
    sink.ycbcr422 = sink.ycbcr422 || (ext[3] & kCeaYcbcr422) != 0;
    size_t dtd_start = ext[2];
    size_t collection_end = std::min(dtd_start, kBlockSize);
    for (size_t i = kCeaCollectionStart; ext[1] >= kCeaDataBlocksRevision && i < collection_end;) {
        size_t length = ext[i] & 0x1Fu;
        read_data_block(ext[i] >> 5, ext + i + 1, std::min(length, kBlockSize - 1 - i), sink);
        i += 1 + length;
    }
    if (dtd_start < kCeaCollectionStart)
        return;  // no timings, or an offset into the header
    // The timings end at the checksum byte or at the first zero pixel clock.
    for (size_t d = dtd_start; d + kDescriptorSize < kBlockSize && is_timing(ext + d); d += kDescriptorSize)
        sink.dtds.push_back(detailed_timing(ext + d));
}

}  // namespace

uint8_t sad_rate_bit(unsigned sample_rate_hz)
{
    // 48000 is at index 2 and gives 0x04.
    for (size_t i = 0; i < kSadRates.size(); ++i)
        if (kSadRates[i] == sample_rate_hz)
            return static_cast<uint8_t>(1u << i);
    return 0;
}

SinkCapabilities read_sink_capabilities(const std::vector<uint8_t>& edid)
{
    SinkCapabilities sink;
    // Too short for a base block: the defaults stand, a display that declares nothing.
    if (edid.size() < kBlockSize)
        return sink;
    read_base_block(edid.data(), sink);
    // The division drops a partial block at the end, and the loop takes the smaller of the two
    // counts: 300 bytes hold two blocks, so one extension is read even if byte 126 says three.
    size_t blocks = edid.size() / kBlockSize;
    size_t extensions = edid[kExtensionCountByte];
    for (size_t n = 1; n <= extensions && n < blocks; ++n) {
        Block ext = edid.data() + n * kBlockSize;
        if (ext[0] == kCeaExtensionTag)
            read_cea_extension(ext, sink);
    }
    return sink;
}

}  // namespace sim
