// What the sink accepts, answered from the cached EDID (E-EDID 1.3 base
// block, CEA-861-D timing extensions, the HDMI 1.3 vendor-specific block).
#include <algorithm>
#include <array>

#include "edid_extensions.h"
#include "edid_video_params.h"
#include "libedid.h"

namespace {

constexpr size_t EDID_ESTABLISHED_TIMINGS_1 = 35;
constexpr uint8_t ESTABLISHED_640x480_60HZ = 1 << 5;
// A short video descriptor: the VIC in bits 6-0, bit 7 the native mark.
constexpr uint8_t SVD_VIC = 0x7F;
// Byte 3 of a CEA extension.
constexpr uint8_t CEA_YCBCR444 = 1 << 5;
constexpr uint8_t CEA_YCBCR422 = 1 << 4;
// The IEEE OUI 00-0C-03 of the HDMI VSDB, least significant byte first.
constexpr uint8_t HDMI_OUI[3] = {0x03, 0x0C, 0x00};
// VSDB byte 6.
constexpr uint8_t VSDB_DC_Y444 = 1 << 3;
constexpr uint8_t VSDB_DC_30BIT = 1 << 4;
constexpr uint8_t VSDB_DC_36BIT = 1 << 5;
constexpr uint8_t CEA_EXT_TAG_COLORIMETRY = 0x05;
constexpr uint8_t COLORIMETRY_XVYCC601 = 1 << 0;
constexpr uint8_t COLORIMETRY_XVYCC709 = 1 << 1;
// Bit of a short audio descriptor's rate byte for each SamplingFreq.
constexpr std::array<uint8_t, 7> SAD_RATE_BIT = {
    1 << 0,  // SF_32KHZ
    1 << 1,  // SF_44KHZ
    1 << 3,  // SF_88KHZ
    1 << 5,  // SF_176KHZ
    1 << 2,  // SF_48KHZ
    1 << 4,  // SF_96KHZ
    1 << 6,  // SF_192KHZ
};

bool IsVideoFormat(VideoFormat f) { return f >= 0 && f < max_video_formats; }

bool IsHDMIVSDB(const CEADataBlock& block)
{
    // Bytes 1-3 the OUI, 4-5 the physical address: L of 5 or more.
    return block.tag == CEA_TAG_VENDOR && CEAHasByte(block, 5) && block.p[1] == HDMI_OUI[0] &&
           block.p[2] == HDMI_OUI[1] && block.p[3] == HDMI_OUI[2];
}

// The first HDMI VSDB of the extension's data blocks.
bool GetVSDB(const TimingExtension& extension, CEADataBlock& vsdb)
{
    CEADataBlockWalk walk = DataBlocks(extension);
    for (CEADataBlock block; CEANextDataBlock(walk, block);) {
        if (IsHDMIVSDB(block)) {
            vsdb = block;
            return true;
        }
    }
    return false;
}

bool Matches(const EDIDDetailedTiming& timing, const VideoParamsItem& row)
{
    return timing.pixelClock == row.pixelClock && timing.hActive == row.hActive && timing.hBlank == row.hBlank &&
           timing.vActive == row.vActive && timing.vBlank == row.vBlank;
}

int32_t IsContainVideoDTD(const EDIDCacheView& cache, int32_t i, VideoFormat f)
{
    if (cache.data == nullptr || i > cache.edid[EDID_EXTENSION_COUNT] || !IsVideoFormat(f))
        return 0;
    // The decode keeps one timing list for the extensions: the last one
    // decoded stands for every extension i.
    const EDIDDetailedTiming* timings = i == 0 ? cache.baseTimings : cache.extensionTimings;
    const size_t count = i == 0 ? EDID_BASE_DESCRIPTORS : cache.cea->dtdCount;
    if (timings == nullptr)
        return 0;
    for (size_t k = 0; k < count; ++k)
        if (timings[k].pixelClock != 0 && Matches(timings[k], aVideoParams[f]))
            return 1;
    return 0;
}

// Every short video descriptor of every video data block of the extension;
// the native bit (bit 7) is ignored.
int32_t IsContainVIC(const TimingExtension& extension, uint8_t vic)
{
    CEADataBlockWalk walk = DataBlocks(extension);
    for (CEADataBlock block; CEANextDataBlock(walk, block);) {
        if (block.tag != CEA_TAG_VIDEO)
            continue;
        for (unsigned k = 1; CEAHasByte(block, k); ++k)
            if ((block.p[k] & SVD_VIC) == vic)
                return 1;
    }
    return 0;
}

int32_t CheckResolution(VideoFormat f, PixelAspectRatio aspect)
{
    if (!EDIDRead())
        return 0;
    if (!IsVideoFormat(f))
        return 0;
    const EDIDCacheView cache = EDIDCache();
    if (f == v640x480p_60Hz && (cache.edid[EDID_ESTABLISHED_TIMINGS_1] & ESTABLISHED_640x480_60HZ))
        return 1;
    if (IsContainVideoDTD(cache, 0, f))
        return 1;
    const uint8_t vic = aspect == HDMI_PIXEL_RATIO_16_9 ? aVideoParams[f].vic16x9 : aVideoParams[f].vic4x3;
    TimingExtensionWalk extensions = TimingExtensions(cache);
    for (TimingExtension extension; NextTimingExtension(extensions, extension);)
        if (IsContainVIC(extension, vic) || IsContainVideoDTD(cache, extension.index, f))
            return 1;
    return 0;
}

int32_t CheckColorSpace(ColorSpace space)
{
    if (space == HDMI_CS_RGB)
        return 1;
    if (!EDIDRead())
        return 0;
    TimingExtensionWalk extensions = TimingExtensions(EDIDCache());
    for (TimingExtension extension; NextTimingExtension(extensions, extension);) {
        const uint8_t flags = extension.block[3];
        if ((space == HDMI_CS_YCBCR444 && (flags & CEA_YCBCR444)) ||
            (space == HDMI_CS_YCBCR422 && (flags & CEA_YCBCR422)))
            return 1;
    }
    return 0;
}

int32_t CheckColorDepth(ColorDepth depth, ColorSpace space)
{
    if (depth == HDMI_CD_24)
        return 1;
    if (!EDIDRead())
        return 0;
    TimingExtensionWalk extensions = TimingExtensions(EDIDCache());
    for (TimingExtension extension; NextTimingExtension(extensions, extension);) {
        CEADataBlock vsdb{};
        // The shortest VSDB carries no deep-colour flags: the next extension decides.
        if (!GetVSDB(extension, vsdb) || !CEAHasByte(vsdb, 6))
            continue;
        const uint8_t flags = vsdb.p[6];
        if (space == HDMI_CS_YCBCR444 && !(flags & VSDB_DC_Y444))
            return 0;
        if (depth == HDMI_CD_30)
            return (flags & VSDB_DC_30BIT) ? 1 : 0;
        if (depth == HDMI_CD_36)
            return (flags & VSDB_DC_36BIT) ? 1 : 0;
        return 0;
    }
    return 0;
}

int32_t CheckColorimetry(HDMIColorimetry colorimetry)
{
    if (colorimetry == HDMI_COLORIMETRY_NO_DATA || colorimetry == HDMI_COLORIMETRY_ITU601 ||
        colorimetry == HDMI_COLORIMETRY_ITU709)
        return 1;
    if (!EDIDRead())
        return 0;
    TimingExtensionWalk extensions = TimingExtensions(EDIDCache());
    for (TimingExtension extension; NextTimingExtension(extensions, extension);) {
        CEADataBlockWalk walk = DataBlocks(extension);
        for (CEADataBlock block; CEANextDataBlock(walk, block);) {
            if (block.tag != CEA_TAG_EXTENDED || block.length != 3 || !CEAHasByte(block, 3) ||
                block.p[1] != CEA_EXT_TAG_COLORIMETRY)
                continue;
            const uint8_t flags = block.p[2];
            const bool metadata = block.p[3] != 0;
            if (colorimetry == HDMI_COLORIMETRY_EXTENDED_xvYCC601)
                return (flags & COLORIMETRY_XVYCC601) && metadata ? 1 : 0;
            if (colorimetry == HDMI_COLORIMETRY_EXTENDED_xvYCC709)
                return (flags & COLORIMETRY_XVYCC709) && metadata ? 1 : 0;
            return 0;
        }
    }
    return 0;
}

int32_t CheckHDMIMode()
{
    TimingExtensionWalk extensions = TimingExtensions(EDIDCache());
    for (TimingExtension extension; NextTimingExtension(extensions, extension);) {
        CEADataBlock vsdb{};
        if (GetVSDB(extension, vsdb))
            return 1;
    }
    return 0;
}

}  // namespace

int32_t EDIDHDMIModeSupport(const HDMIVideoParameter* pVideo)
{
    if (!EDIDRead())
        return 0;
    if (pVideo->mode == HDMI && !CheckHDMIMode())
        return 0;
    return 1;
}

int32_t EDIDVideoModeSupport(const HDMIVideoParameter* pVideo)
{
    // All five are asked, whatever the earlier ones answered.
    const int32_t read = EDIDRead();
    const int32_t resolution = CheckResolution(pVideo->resolution, pVideo->pixelAspectRatio);
    const int32_t space = CheckColorSpace(pVideo->colorSpace);
    const int32_t depth = CheckColorDepth(pVideo->colorDepth, pVideo->colorSpace);
    const int32_t colorimetry = CheckColorimetry(pVideo->colorimetry);
    return read && resolution && space && depth && colorimetry ? 1 : 0;
}

int32_t EDIDAudioModeSupport(const HDMIAudioParameter* pAudio)
{
    if (!EDIDRead())
        return 0;
    const bool known_rate = pAudio->sampleFreq >= 0 && static_cast<size_t>(pAudio->sampleFreq) < SAD_RATE_BIT.size();
    TimingExtensionWalk extensions = TimingExtensions(EDIDCache());
    for (TimingExtension extension; NextTimingExtension(extensions, extension);) {
        CEADataBlockWalk walk = DataBlocks(extension);
        for (CEADataBlock block; CEANextDataBlock(walk, block);) {
            if (block.tag != CEA_TAG_AUDIO)
                continue;
            // 3-byte descriptors from byte 1, while a descriptor starts inside
            // the block; a descriptor cut short by the block's length borrows
            // its rate byte from the bytes after it, wherever they lie in the
            // extension.
            for (unsigned at = 1; at < block.length + 1u && CEAInExtension(block, at + 1); at += 3) {
                const uint8_t format = (block.p[at] >> 3) & 0x0F;
                const int32_t channels_less_one = block.p[at] & 0x07;
                if (format == pAudio->formatCode && channels_less_one >= pAudio->channelNum - 1 && known_rate &&
                    (block.p[at + 1] & SAD_RATE_BIT[static_cast<size_t>(pAudio->sampleFreq)]))
                    return 1;
            }
        }
    }
    return 0;
}

int32_t EDIDGetCECPhysicalAddress(int32_t* outAddr)
{
    if (!EDIDRead())
        return 0;
    TimingExtensionWalk extensions = TimingExtensions(EDIDCache());
    for (TimingExtension extension; NextTimingExtension(extensions, extension);) {
        CEADataBlock vsdb{};
        if (!GetVSDB(extension, vsdb))
            continue;
        *outAddr = vsdb.p[4] * 256 + vsdb.p[5];
        return 1;
    }
    return 0;
}
