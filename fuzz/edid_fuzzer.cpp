// The EDID path under a fuzzer: the input is the sink's EDID memory (up to
// 256 blocks), read and decoded as the program does on a sink, then asked
// every kind of question the library answers, each as often as the sink
// can answer it differently.
//
// Input whose length is a whole number of blocks is the memory as it
// stands, so that bad checksums are tried too. Any other length has the
// checksum of each whole block made right, so that mutations reach the
// decode instead of stopping at the checksum; the bytes after the last
// whole block follow it as they are.
//
// The memory after the input is blank (0xFF), and every blank block takes
// the same way through the read and the decode: the extension count of
// block 0 is held to the blocks the input reaches into plus one, so that a
// count past the input reads one blank block, not up to 255 of them. The
// checksum byte takes up the difference, so that the block's sum, right or
// wrong, is the input's.
#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "harness_board.h"
#include "lib/edid/edid_extensions.h"
#include "lib/edid/edid_video_params.h"
#include "lib/edid/libedid.h"

namespace {

constexpr size_t kBlockSize = 128;
constexpr size_t kMaxBlocks = 256;

// Byte 126 of block 0: the extension count; byte 127: the checksum.
constexpr size_t kExtensionCount = 126;
constexpr size_t kChecksum = 127;

void hold_extension_count(std::vector<uint8_t>& memory)
{
    if (memory.size() < kBlockSize)
        return;
    const size_t blocks_reached = (memory.size() + kBlockSize - 1) / kBlockSize;
    const size_t held = std::min<size_t>(memory[kExtensionCount], blocks_reached);
    memory[kChecksum] = static_cast<uint8_t>(memory[kChecksum] + memory[kExtensionCount] - held);
    memory[kExtensionCount] = static_cast<uint8_t>(held);
}

std::vector<uint8_t> sink_memory(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> memory(data, data + std::min(size, kMaxBlocks * kBlockSize + 1));
    hold_extension_count(memory);
    if (memory.size() % kBlockSize == 0)
        return memory;
    for (size_t block = 0; block + kBlockSize <= memory.size(); block += kBlockSize) {
        uint8_t sum = 0;
        for (size_t i = 0; i + 1 < kBlockSize; ++i)
            sum = static_cast<uint8_t>(sum + memory[block + i]);
        memory[block + kBlockSize - 1] = static_cast<uint8_t>(0x100 - sum);
    }
    return memory;
}

// The aspect a format is asked with: the two take turns.
PixelAspectRatio asked_aspect(int32_t format) { return format % 2 ? HDMI_PIXEL_RATIO_16_9 : HDMI_PIXEL_RATIO_4_3; }

bool has_clock(const EDIDDetailedTiming* timings, size_t count, uint32_t clock)
{
    for (size_t k = 0; timings != nullptr && k < count; ++k)
        if (timings[k].pixelClock == clock)
            return true;
    return false;
}

// The formats whose questions can take a way of their own through the
// sink's timings and video codes, found as the library walks them:
// 640x480, which the established timings also answer; each format whose
// code (for the aspect it is asked with) a short video descriptor carries,
// as the walk stops where it finds it; each format whose pixel clock a
// detailed timing has, as the match then compares the rest of the timing.
// Every other format takes one and the same way, that of a format the sink
// does not have: one of them is asked, from `turn` on, so that as inputs
// differ the fuzzer sees every one's code and clock compared.
std::bitset<max_video_formats> formats_to_ask(size_t turn)
{
    const EDIDCacheView cache = EDIDCache();
    std::bitset<0x80> codes;
    TimingExtensionWalk extensions = TimingExtensions(cache);
    for (TimingExtension extension; NextTimingExtension(extensions, extension);) {
        CEADataBlockWalk walk = DataBlocks(extension);
        for (CEADataBlock block; CEANextDataBlock(walk, block);)
            for (unsigned k = 1; block.tag == CEA_TAG_VIDEO && CEAHasByte(block, k); ++k)
                codes.set(block.p[k] & 0x7F);
    }
    std::bitset<max_video_formats> ask;
    ask.set(v640x480p_60Hz);
    for (size_t format = 0; format < ask.size(); ++format) {
        const VideoParamsItem& row = aVideoParams[format];
        const uint8_t code =
            asked_aspect(static_cast<int32_t>(format)) == HDMI_PIXEL_RATIO_16_9 ? row.vic16x9 : row.vic4x3;
        if (codes.test(code) || has_clock(cache.baseTimings, EDID_BASE_DESCRIPTORS, row.pixelClock) ||
            has_clock(cache.extensionTimings, cache.cea->dtdCount, row.pixelClock))
            ask.set(format);
    }
    for (size_t i = 0; i < ask.size(); ++i)
        if (size_t format = (turn + i) % ask.size(); !ask.test(format)) {
            ask.set(format);
            break;
        }
    return ask;
}

// Those formats and one past them. Each colour space with each depth, as
// the depth's answer depends on the space, the colorimetries spread over
// them: the sink's answer for each of the four is its own, whatever the
// others ask. These ask for the first format the sink has, so that the
// answer is the colour checks' (640x480 of the established timings is
// answered at once), or for no format, answered at once, where it has
// none: the walk for a format is the one asked before.
void ask_video(size_t turn)
{
    HDMIVideoParameter video{HDMI, v640x480p_60Hz, HDMI_CS_RGB, HDMI_CD_24, HDMI_COLORIMETRY_NO_DATA,
                             HDMI_PIXEL_RATIO_4_3};
    for (int32_t mode : {DVI, HDMI}) {
        video.mode = static_cast<HDMIMode>(mode);
        EDIDHDMIModeSupport(&video);
    }
    const std::bitset<max_video_formats> formats = formats_to_ask(turn);
    std::optional<int32_t> supported;
    for (int32_t format = 0; format <= max_video_formats; ++format) {
        if (format < max_video_formats && !formats.test(static_cast<size_t>(format)))
            continue;
        video.resolution = static_cast<VideoFormat>(format);
        video.pixelAspectRatio = asked_aspect(format);
        if (EDIDVideoModeSupport(&video) == 1 && !supported)
            supported = format;
    }
    video.resolution = static_cast<VideoFormat>(supported.value_or(max_video_formats));
    video.pixelAspectRatio = asked_aspect(video.resolution);
    constexpr int32_t kColorimetries = HDMI_COLORIMETRY_EXTENDED_xvYCC709 + 1;
    int32_t colorimetry = HDMI_COLORIMETRY_NO_DATA;
    for (int32_t space = HDMI_CS_RGB; space <= HDMI_CS_YCBCR422; ++space)
        for (int32_t depth = HDMI_CD_36; depth <= HDMI_CD_24; ++depth) {
            video.colorSpace = static_cast<ColorSpace>(space);
            video.colorDepth = static_cast<ColorDepth>(depth);
            video.colorimetry = static_cast<HDMIColorimetry>(colorimetry++ % kColorimetries);
            EDIDVideoModeSupport(&video);
        }
}

// The questions the sink's short audio descriptors answer: for each format
// and channel count a descriptor carries, every rate at that count (yes
// where its rate byte has the bit) and the count above it (no); then one
// rate past them, which no descriptor has, so that a question walks every
// descriptor of every extension. Every other question takes one of these
// ways through the descriptors.
void ask_audio()
{
    HDMIAudioParameter audio{};
    auto ask = [&audio](int32_t format, int32_t channels, int32_t rate) {
        audio.formatCode = static_cast<AudioFormat>(format);
        audio.channelNum = static_cast<ChannelNum>(std::clamp<int32_t>(channels, CH_2, CH_8));
        audio.sampleFreq = static_cast<SamplingFreq>(rate);
        EDIDAudioModeSupport(&audio);
    };
    std::bitset<16 * 8> asked;
    auto ask_descriptor = [&](uint8_t first_byte) {
        const int32_t format = (first_byte >> 3) & 0x0F;
        const int32_t channels = (first_byte & 0x07) + 1;
        if (asked.test(static_cast<size_t>(format * 8 + channels - 1)))
            return;
        asked.set(static_cast<size_t>(format * 8 + channels - 1));
        for (int32_t rate = SF_32KHZ; rate <= SF_192KHZ; ++rate)
            ask(format, channels, rate);
        if (channels < CH_8)
            ask(format, channels + 1, SF_48KHZ);
    };
    // The descriptors as the library walks them, a cut-off one included.
    TimingExtensionWalk extensions = TimingExtensions(EDIDCache());
    for (TimingExtension extension; NextTimingExtension(extensions, extension);) {
        CEADataBlockWalk walk = DataBlocks(extension);
        for (CEADataBlock block; CEANextDataBlock(walk, block);)
            for (unsigned at = 1; block.tag == CEA_TAG_AUDIO && at <= block.length && CEAInExtension(block, at + 1);
                 at += 3)
                ask_descriptor(block.p[at]);
    }
    ask(LPCM_FORMAT, CH_2, SF_192KHZ + 1);
}

}  // namespace

// Standard output takes no bytes here (it is open for reading only): what
// the library prints is not what the harness checks. printf answers as the
// C library would on such a stream, without the C library and the
// sanitizer's interceptor in between, which the EDID's dump, a call per
// byte read, made a tenth of the harness's time. Every printf argument of
// the report is a literal or an entry of one of the library's label tables,
// whose loads AddressSanitizer checks where the report makes them.
extern "C" int printf(const char*, ...)
{
    errno = EBADF;
    return -1;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (std::freopen("/dev/null", "r", stdout) == nullptr) {
        std::perror("edid_fuzzer: /dev/null");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::sink_board(sink_memory(data, size));

    if (EDIDOpen() == 1) {
        // The read decodes what it read. An EDID that cannot be read is read
        // again by every question: asking them all once each is enough then.
        const bool decoded = EDIDRead() == 1;
        EDIDInfo();
        if (decoded) {
            ask_video(size);
            ask_audio();
        } else {
            HDMIVideoParameter video{};
            HDMIAudioParameter audio{};
            EDIDHDMIModeSupport(&video);
            EDIDVideoModeSupport(&video);
            EDIDAudioModeSupport(&audio);
        }
        int32_t address = 0;
        EDIDGetCECPhysicalAddress(&address);
    }
    EDIDClose();
    return 0;
}
