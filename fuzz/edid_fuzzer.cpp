// The EDID path under a fuzzer: the input is the sink's EDID memory (up to
// 256 blocks), read and decoded as the program does on a sink, then asked
// every question the library answers.
//
// Input whose length is a whole number of blocks is the memory as it
// stands, so that bad checksums are tried too. Any other length has the
// checksum of each whole block made right, so that mutations reach the
// decode instead of stopping at the checksum; the bytes after the last
// whole block follow it as they are.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "harness_board.h"
#include "lib/edid/libedid.h"

namespace {

constexpr size_t kBlockSize = 128;
constexpr size_t kMaxBlocks = 256;

std::vector<uint8_t> sink_memory(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> memory(data, data + std::min(size, kMaxBlocks * kBlockSize + 1));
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

// Every format and one past them; each colour space, depth and colorimetry
// with each other where the answers depend on each other (depth on space).
void ask_video()
{
    HDMIVideoParameter video{HDMI, v640x480p_60Hz, HDMI_CS_RGB, HDMI_CD_24, HDMI_COLORIMETRY_NO_DATA,
                             HDMI_PIXEL_RATIO_4_3};
    for (int32_t mode : {DVI, HDMI}) {
        video.mode = static_cast<HDMIMode>(mode);
        EDIDHDMIModeSupport(&video);
    }
    for (int32_t format = 0; format <= max_video_formats; ++format)
        for (int32_t aspect : {HDMI_PIXEL_RATIO_4_3, HDMI_PIXEL_RATIO_16_9}) {
            video.resolution = static_cast<VideoFormat>(format);
            video.pixelAspectRatio = static_cast<PixelAspectRatio>(aspect);
            EDIDVideoModeSupport(&video);
        }
    video.resolution = v1920x1080p_60Hz;
    for (int32_t space = HDMI_CS_RGB; space <= HDMI_CS_YCBCR422; ++space)
        for (int32_t depth = HDMI_CD_36; depth <= HDMI_CD_24; ++depth)
            for (int32_t colorimetry = HDMI_COLORIMETRY_NO_DATA; colorimetry <= HDMI_COLORIMETRY_EXTENDED_xvYCC709;
                 ++colorimetry) {
                video.colorSpace = static_cast<ColorSpace>(space);
                video.colorDepth = static_cast<ColorDepth>(depth);
                video.colorimetry = static_cast<HDMIColorimetry>(colorimetry);
                EDIDVideoModeSupport(&video);
            }
}

// Every format code a short audio descriptor can carry, every channel count
// and every rate, and one rate past them.
void ask_audio()
{
    HDMIAudioParameter audio{};
    for (int32_t format = 0; format <= 15; ++format)
        for (int32_t channels = CH_2; channels <= CH_8; ++channels)
            for (int32_t rate = SF_32KHZ; rate <= SF_192KHZ + 1; ++rate) {
                audio.formatCode = static_cast<AudioFormat>(format);
                audio.channelNum = static_cast<ChannelNum>(channels);
                audio.sampleFreq = static_cast<SamplingFreq>(rate);
                EDIDAudioModeSupport(&audio);
            }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::discard_standard_output();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sim::BoardConfig config = fuzz::fast_config();
    config.edid = sink_memory(data, size);
    config.power_on_boot = false;  // the sink is read over DDC whatever the transmitter does
    fuzz::boot(std::move(config));

    if (EDIDOpen() == 1) {
        // An EDID that cannot be read is read again by every question:
        // asking them all once each is enough then.
        const bool decoded = EDID_parsing(0) == 1;
        EDIDInfo();
        if (decoded) {
            ask_video();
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
