// What the sink accepts, answered from the cached EDID (E-EDID 1.3 base
// block, CEA-861-D timing extensions, the HDMI 1.3 vendor-specific block).
#include <algorithm>
#include <array>

#include "edid_extensions.h"
#include "edid_records.h"
#include "edid_video_params.h"
#include "libedid.h"

namespace {

// E-EDID 1.4, range limits byte 4: 255 added to a limit (bits 1-0 vertical,
// 3-2 horizontal; 10 the maximum, 11 both).
constexpr uint8_t RANGE_OFFSET_MAX = 0x2;
constexpr uint8_t RANGE_OFFSET_BOTH = 0x3;
constexpr uint32_t RANGE_OFFSET = 255;
constexpr uint32_t RANGE_PIXEL_CLOCK_STEP_KHZ = 10000;
// Byte 3 of a CEA extension.
constexpr uint8_t CEA_BASIC_AUDIO = 1 << 6;
// VSDB byte 7: the maximum TMDS clock in 5 MHz steps.
constexpr size_t VSDB_MAX_TMDS = 7;
// A byte of 33 gives 165000 kHz, and the largest, 255, gives 1275000 kHz, far inside uint32_t.
constexpr uint32_t VSDB_TMDS_STEP_KHZ = 5000;
// The video capability data block (extended tag 0): QS, byte 2 bit 6.
constexpr uint8_t CEA_EXT_TAG_VIDEO_CAPABILITY = 0x00;
constexpr uint8_t VCDB_QS = 1 << 6;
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
// Both flags are tested in byte 2 of the colorimetry block, after the header byte and the extended
// tag.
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

// Guards the index into aVideoParams: a format from a caller has to pass here before its row is
// read.
bool IsVideoFormat(VideoFormat f) { return f >= 0 && f < max_video_formats; }

// The length test comes before the OUI bytes are read. A block that passes has bytes 1 to 5, so
// callers may read the physical address directly, but need CEAHasByte for byte 6 and beyond.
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
            // The copy still points into the cached extension, so it is good only as long as the
            // cached blocks stay in place. When no block matches, vsdb is left as the caller set
            // it.
            vsdb = block;
            return true;
        }
    }
    return false;
}

// The match is exact in the clock and in the active and blanking sizes. Sync position, polarity
// and picture size are not compared, so timings differing only in those count as the same format.
bool Matches(const EDIDDetailedTiming& timing, const VideoParamsItem& row)
{
    return timing.pixelClock == row.pixelClock && timing.hActive == row.hActive && timing.hBlank == row.hBlank &&
           timing.vActive == row.vActive && timing.vBlank == row.vBlank;
}

// Block number i picks the list: 0 the four base descriptors, anything higher the shared extension
// list.
int32_t IsContainVideoDTD(const EDIDCacheView& cache, int32_t i, VideoFormat f)
{
    // The comparison with the extension count lets a caller ask for block 1 without knowing that
    // it exists: with no extensions the answer is 0.
    if (cache.data == nullptr || i > cache.edid[EDID_EXTENSION_COUNT] || !IsVideoFormat(f))
        return 0;
    // The decode keeps one timing list for the extensions: the last one
    // decoded stands for every extension i.
    const EDIDDetailedTiming* timings = i == 0 ? cache.baseTimings : cache.extensionTimings;
    const size_t count = i == 0 ? EDID_BASE_DESCRIPTORS : cache.cea->dtdCount;
    // The extension list is null when its allocation failed, or when no extension has filled it.
    if (timings == nullptr)
        return 0;
    // A display descriptor leaves its slot untouched by the decode, so a zero pixel clock marks a
    // slot without a timing.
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
        // Counting starts at 1 to step over the header byte, and CEAHasByte stops at the end of
        // the extension if the block is cut off there. A descriptor of 0x90 is VIC 16 with the
        // native bit set, and matches vic 16.
        for (unsigned k = 1; CEAHasByte(block, k); ++k)
            if ((block.p[k] & SVD_VIC) == vic)
                return 1;
    }
    return 0;
}

// Sources are tried in turn, and the first hit answers: the established timing bit, the base
// block's detailed timings, then for each timing extension its VICs and the extension timing list.
int32_t CheckResolution(VideoFormat f, PixelAspectRatio aspect)
{
    if (!EDIDRead())
        return 0;
    // Has to precede the aVideoParams lookup below, which indexes by f.
    if (!IsVideoFormat(f))
        return 0;
    const EDIDCacheView cache = EDIDCache();
    if (f == v640x480p_60Hz && (cache.edid[EDID_ESTABLISHED_TIMINGS_1] & ESTABLISHED_640x480_60HZ))
        return 1;
    if (IsContainVideoDTD(cache, 0, f))
        return 1;
    // One format can have a separate code for each picture shape. Any aspect other than 16:9 takes
    // the 4:3 code; the aspect plays no part in the detailed timing matches.
    const uint8_t vic = aspect == HDMI_PIXEL_RATIO_16_9 ? aVideoParams[f].vic16x9 : aVideoParams[f].vic4x3;
    TimingExtensionWalk extensions = TimingExtensions(cache);
    for (TimingExtension extension; NextTimingExtension(extensions, extension);)
        if (IsContainVIC(extension, vic) || IsContainVideoDTD(cache, extension.index, f))
            return 1;
    return 0;
}

int32_t CheckColorSpace(ColorSpace space)
{
    // RGB is accepted before the EDID is read, so this answer is 1 even when reading would fail.
    if (space == HDMI_CS_RGB)
        return 1;
    if (!EDIDRead())
        return 0;
    TimingExtensionWalk extensions = TimingExtensions(EDIDCache());
    for (TimingExtension extension; NextTimingExtension(extensions, extension);) {
        const uint8_t flags = extension.block[3];
        // One extension with the flag is enough; a space other than these two and RGB falls
        // through to 0.
        if ((space == HDMI_CS_YCBCR444 && (flags & CEA_YCBCR444)) ||
            (space == HDMI_CS_YCBCR422 && (flags & CEA_YCBCR422)))
            return 1;
    }
    return 0;
}

int32_t CheckColorDepth(ColorDepth depth, ColorSpace space)
{
    // 24-bit colour needs no flag from the sink and is accepted without reading the EDID.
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
        // The first HDMI VSDB that has this byte settles the answer, and later extensions are not
        // asked. With flags 0x18 (bits 3 and 4), 30-bit YCbCr 4:4:4 gives 1 and 36-bit gives 0.
        const uint8_t flags = vsdb.p[6];
        // Only 4:4:4 has this extra condition; the other colour spaces go straight to the depth
        // bits.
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
    // These three need no colorimetry block, so they are accepted without an EDID.
    if (colorimetry == HDMI_COLORIMETRY_NO_DATA || colorimetry == HDMI_COLORIMETRY_ITU601 ||
        colorimetry == HDMI_COLORIMETRY_ITU709)
        return 1;
    if (!EDIDRead())
        return 0;
    TimingExtensionWalk extensions = TimingExtensions(EDIDCache());
    for (TimingExtension extension; NextTimingExtension(extensions, extension);) {
        CEADataBlockWalk walk = DataBlocks(extension);
        for (CEADataBlock block; CEANextDataBlock(walk, block);) {
            // The payload must be exactly three bytes: extended tag, flags, metadata. The length
            // field alone does not show that they exist, since the block may be cut off by the end
            // of the extension; CEAHasByte checks that.
            if (block.tag != CEA_TAG_EXTENDED || block.length != 3 || !CEAHasByte(block, 3) ||
                block.p[1] != CEA_EXT_TAG_COLORIMETRY)
                continue;
            const uint8_t flags = block.p[2];
            // An xvYCC flag counts only together with a nonzero metadata byte.
            const bool metadata = block.p[3] != 0;
            if (colorimetry == HDMI_COLORIMETRY_EXTENDED_xvYCC601)
                return (flags & COLORIMETRY_XVYCC601) && metadata ? 1 : 0;
            if (colorimetry == HDMI_COLORIMETRY_EXTENDED_xvYCC709)
                return (flags & COLORIMETRY_XVYCC709) && metadata ? 1 : 0;
            // The first colorimetry block decides for any other value too, so the walk ends here.
            return 0;
        }
    }
    return 0;
}

bool StandardTimingIs(const uint8_t* id, uint32_t hActive, uint32_t vActive, uint32_t rateHz)
{
    if (id[0] == 0x01 && id[1] == 0x01)  // unused
        return false;
    const EDIDStandardTiming t = DecodeStandardTiming(id);
    return t.hActive == hActive && t.vActive == vActive && t.rateHz == rateHz;
}

// The field rate of a format, to the nearest hertz.
uint32_t RateHz(const VideoParamsItem& row)
{
    // The cast makes the product 64-bit. The total is the divisor below, so a row must have
    // nonzero dimensions.
    const uint64_t total = static_cast<uint64_t>(row.hActive + row.hBlank) * (row.vActive + row.vBlank);
    // The pixel clock is in 10 kHz units, and adding half the total rounds to nearest. For 2700
    // and 858 x 525 = 450450 pixels, 27000000 / 450450 is 59.94, which becomes 60 where plain
    // division would give 59.
    return static_cast<uint32_t>((row.pixelClock * 10000ull + total / 2) / total);
}

// Reads the cache without calling EDIDRead, so the caller must have done that first. One HDMI VSDB
// in any timing extension makes the sink an HDMI one.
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
    // Only HDMI mode asks for the VSDB; any other mode is accepted once the EDID has been read.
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
    // The colour checks can answer 1 without an EDID (RGB, 24-bit, ITU601), so a failed read shows
    // in read and resolution instead.
    return read && resolution && space && depth && colorimetry ? 1 : 0;
}

int32_t EDIDAudioModeSupport(const HDMIAudioParameter* pAudio)
{
    if (!EDIDRead())
        return 0;
    // sampleFreq is an index into SAD_RATE_BIT, not a rate in hertz, and the table is not in
    // rising order: index 4 is 48 kHz and maps to bit 2. An index outside the table matches no
    // descriptor.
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
                // The field holds the channel count less one. A first byte of 0x0F is format 1
                // with 8 channels, which also satisfies a request for 2.
                const int32_t channels_less_one = block.p[at] & 0x07;
                // Format, channels and rate must all be met by the same descriptor; support spread
                // over several does not add up.
                if (format == pAudio->formatCode && channels_less_one >= pAudio->channelNum - 1 && known_rate &&
                    (block.p[at + 1] & SAD_RATE_BIT[static_cast<size_t>(pAudio->sampleFreq)]))
                    return 1;
            }
        }
    }
    return 0;
}

// Joins bytes 4 and 5 of the first HDMI VSDB, high byte first: 0x10 and 0x00 give 0x1000, address
// 1.0.0.0. outAddr is written only when the answer is 1.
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

int32_t EDIDColorSpaceSupport(ColorSpace space) { return CheckColorSpace(space); }

int32_t EDIDColorDepthSupport(ColorDepth depth, ColorSpace space) { return CheckColorDepth(depth, space); }

int32_t EDIDGetPreferredTiming(EDIDDetailedTiming* outTiming)
{
    // Decoding into a local keeps outTiming unchanged when there is no timing. The result is the
    // first used base descriptor, or the first extension timing if the base block has none.
    EDIDDetailedTiming first{};
    if (outTiming == nullptr || EDIDGetDetailedTimings(&first, 1) != 1)
        return 0;
    *outTiming = first;
    return 1;
}

// Returns how many timings were written, at most room; unused slots are neither copied nor
// counted.
int32_t EDIDGetDetailedTimings(EDIDDetailedTiming* outTimings, int32_t room)
{
    if (outTimings == nullptr || room <= 0 || !EDIDRead())
        return 0;
    const EDIDCacheView cache = EDIDCache();
    int32_t count = 0;
    // Both calls share count, so the second list continues where the first stopped and the limit
    // covers the two together.
    auto take = [&](const EDIDDetailedTiming* timings, size_t n) {
        for (size_t k = 0; timings != nullptr && k < n && count < room; ++k)
            if (timings[k].pixelClock != 0)
                outTimings[count++] = timings[k];
    };
    // The base block has to come first: EDIDGetPreferredTiming relies on this order.
    take(cache.baseTimings, EDID_BASE_DESCRIPTORS);
    take(cache.extensionTimings, cache.cea->dtdCount);
    return count;
}

int32_t EDIDGetShortVideoDescriptors(uint8_t* outCodes, int32_t room)
{
    if (outCodes == nullptr || room <= 0 || !EDIDRead())
        return 0;
    int32_t count = 0;
    TimingExtensionWalk extensions = TimingExtensions(EDIDCache());
    for (TimingExtension extension; NextTimingExtension(extensions, extension);) {
        CEADataBlockWalk walk = DataBlocks(extension);
        for (CEADataBlock block; CEANextDataBlock(walk, block);) {
            if (block.tag != CEA_TAG_VIDEO)
                continue;
            // Codes are copied raw, native bit included, in block order and with duplicates kept.
            // Once room is used up, the remaining blocks add nothing.
            for (unsigned k = 1; CEAHasByte(block, k) && count < room; ++k)
                outCodes[count++] = block.p[k];
        }
    }
    return count;
}

int32_t EDIDListsTiming(VideoFormat format)
{
    if (!EDIDRead() || !IsVideoFormat(format))
        return 0;
    const EDIDCacheView cache = EDIDCache();
    if (format == v640x480p_60Hz && (cache.edid[EDID_ESTABLISHED_TIMINGS_1] & ESTABLISHED_640x480_60HZ))
        return 1;
    // Block 1 stands for the whole shared extension list. Short video descriptors are not
    // consulted here, unlike in CheckResolution.
    if (IsContainVideoDTD(cache, 0, format) || IsContainVideoDTD(cache, 1, format))
        return 1;
    const VideoParamsItem& row = aVideoParams[format];
    // Each standard timing takes two bytes, hence 2 * k. RateHz gives whole hertz, so a 59.94 Hz
    // format can equal an entry listed as 60.
    for (size_t k = 0; k < EDID_STANDARD_TIMING_COUNT; ++k)
        if (StandardTimingIs(cache.edid + EDID_STANDARD_TIMINGS + 2 * k, row.hActive, row.vActive, RateHz(row)))
            return 1;
    return 0;
}

int32_t EDIDGetMaxTMDSClock(uint32_t* outKHz)
{
    if (outKHz == nullptr || !EDIDRead())
        return 0;
    TimingExtensionWalk extensions = TimingExtensions(EDIDCache());
    for (TimingExtension extension; NextTimingExtension(extensions, extension);) {
        CEADataBlock vsdb{};
        if (!GetVSDB(extension, vsdb))
            continue;
        // The first HDMI VSDB decides. A missing or zero byte means no limit is stated: the answer
        // is 0 and outKHz stays unwritten.
        if (!CEAHasByte(vsdb, VSDB_MAX_TMDS) || vsdb.p[VSDB_MAX_TMDS] == 0)
            return 0;
        *outKHz = vsdb.p[VSDB_MAX_TMDS] * VSDB_TMDS_STEP_KHZ;
        return 1;
    }
    return 0;
}

int32_t EDIDGetRangeLimits(EDIDRangeLimits* outLimits)
{
    if (outLimits == nullptr || !EDIDRead())
        return 0;
    const uint8_t* edid = EDIDCache().edid;
    for (size_t i = 0; i < EDID_BASE_DESCRIPTORS; ++i) {
        const uint8_t* d = edid + EDID_DESCRIPTORS_START + i * EDID_DESCRIPTOR_SIZE;
        // Two leading zero bytes mark a display descriptor rather than a timing, and byte 3 then
        // tells its kind.
        if (d[0] != 0 || d[1] != 0 || d[3] != EDID_TAG_RANGE_LIMITS)
            continue;
        // Byte 4 is reserved before E-EDID 1.4.
        const uint8_t offsets = edid[EDID_REVISION] >= 4 ? d[4] : 0;
        auto plus = [](bool add) { return add ? RANGE_OFFSET : 0u; };
        // The minimum is raised only by the value 3, the maximum by 2 or 3, as both have bit 1
        // set. With offsets 2, d[5] = 48 stays 48 while d[6] = 45 becomes 300.
        outLimits->minVRateHz = d[5] + plus((offsets & 0x3) == RANGE_OFFSET_BOTH);
        outLimits->maxVRateHz = d[6] + plus((offsets & RANGE_OFFSET_MAX) != 0);
        // The shift binds tighter than the mask, so this tests bits 3-2: offsets 0x0C raises both
        // horizontal limits by 255 and leaves the vertical ones alone.
        outLimits->minHRateKHz = d[7] + plus((offsets >> 2 & 0x3) == RANGE_OFFSET_BOTH);
        outLimits->maxHRateKHz = d[8] + plus((offsets >> 2 & RANGE_OFFSET_MAX) != 0);
        // A byte of 17 gives 170000 kHz.
        outLimits->maxPixelClockKHz = d[9] * RANGE_PIXEL_CLOCK_STEP_KHZ;
        return 1;
    }
    return 0;
}

int32_t EDIDBasicAudioSupport()
{
    if (!EDIDRead())
        return 0;
    TimingExtensionWalk extensions = TimingExtensions(EDIDCache());
    for (TimingExtension extension; NextTimingExtension(extensions, extension);)
        if (extension.block[3] & CEA_BASIC_AUDIO)
            return 1;
    return 0;
}

int32_t EDIDRGBRangeSelectable()
{
    if (!EDIDRead())
        return 0;
    TimingExtensionWalk extensions = TimingExtensions(EDIDCache());
    for (TimingExtension extension; NextTimingExtension(extensions, extension);) {
        CEADataBlockWalk walk = DataBlocks(extension);
        // The first video capability block long enough to hold byte 2 decides; without one the
        // answer is 0, the same as for a clear QS bit.
        for (CEADataBlock block; CEANextDataBlock(walk, block);)
            if (block.tag == CEA_TAG_EXTENDED && CEAHasByte(block, 2) && block.p[1] == CEA_EXT_TAG_VIDEO_CAPABILITY)
                return (block.p[2] & VCDB_QS) ? 1 : 0;
    }
    return 0;
}
