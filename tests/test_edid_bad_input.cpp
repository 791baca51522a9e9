// Sinks whose EDID is random or broken: whatever the bytes say, the
// library reads, decodes and answers without leaving its blocks or records.
// Meant to run under AddressSanitizer and UndefinedBehaviorSanitizer.
#include <gtest/gtest.h>

#include <random>

#include "lib/edid/libedid.h"
#include "output_capture.h"
#include "sink_fixture.h"

namespace {

using test::Bytes;

constexpr unsigned kSeed = 20081;
constexpr int kRounds = 300;

class BadInput : public test::SinkTest {
protected:
    uint8_t byte() { return static_cast<uint8_t>(random_() & 0xFF); }
    unsigned below(unsigned n) { return static_cast<unsigned>(random_() % n); }

    // A CEA extension whose DTD offset and block lengths are often at their
    // extremes, and whose data blocks claim what they like.
    Bytes extension()
    {
        Bytes block(128);
        for (uint8_t& b : block)
            b = byte();
        block[0] = below(4) == 0 ? byte() : 0x02;
        block[1] = static_cast<uint8_t>(below(5));
        const uint8_t offsets[] = {0, 1, 4, 5, 109, 110, 126, 127, 128, 200, 255};
        block[2] = below(2) ? offsets[below(sizeof offsets)] : byte();
        for (size_t at = 4; at < 128;) {
            const uint8_t length = below(3) == 0 ? 31 : static_cast<uint8_t>(below(32));
            block[at] = static_cast<uint8_t>((below(8) << 5) | length);
            if (at + 3 < 128 && below(2)) {
                block[at + 1] = 0x03;  // an HDMI OUI, to reach the VSDB's fields
                block[at + 2] = 0x0C;
                block[at + 3] = 0x00;
            }
            at += length + 1u;
        }
        return block;
    }

    Bytes random_edid()
    {
        Bytes edid(128);
        for (uint8_t& b : edid)
            b = byte();
        const Bytes header = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        if (below(4) != 0)
            std::copy(header.begin(), header.end(), edid.begin());
        const uint8_t counts[] = {0, 1, 2, 3, 254, 255};
        edid[126] = below(2) ? counts[below(sizeof counts)] : byte();
        // The sink may hold fewer blocks than it announces: the rest reads 0xFF.
        const size_t held = below(4) == 0 ? below(edid[126] + 1u) : edid[126];
        for (size_t n = 1; n <= held; ++n) {
            Bytes block = extension();
            if (n == 1 && held > 1 && below(4) != 0)
                block[0] = 0xF0;
            edid.insert(edid.end(), block.begin(), block.end());
        }
        for (unsigned k = below(3); k > 0; --k)
            edid[below(static_cast<unsigned>(edid.size()))] = byte();
        // Good checksums mostly, so that the decode gets to see the blocks.
        for (size_t at = 0; at < edid.size(); at += 128)
            test::fix_checksum(edid.data() + at);
        if (below(8) == 0)
            edid[below(static_cast<unsigned>(edid.size()))] ^= 0x01;
        return edid;
    }

    // Every format while the cache is filled; one while each query reads
    // the sink again.
    void ask_everything(bool cached)
    {
        const int first = cached ? -1 : static_cast<int>(below(max_video_formats + 2)) - 1;
        const int last = cached ? max_video_formats : first;
        for (int format = first; format <= last; ++format) {
            HDMIVideoParameter video{static_cast<HDMIMode>(below(3)), static_cast<VideoFormat>(format),
                                     static_cast<ColorSpace>(below(4)), static_cast<ColorDepth>(below(4)),
                                     static_cast<HDMIColorimetry>(below(6)), static_cast<PixelAspectRatio>(below(3))};
            EDIDVideoModeSupport(&video);
            EDIDHDMIModeSupport(&video);
        }
        HDMIAudioParameter audio{};
        audio.formatCode = static_cast<AudioFormat>(below(16));
        audio.channelNum = static_cast<ChannelNum>(below(10));
        audio.sampleFreq = static_cast<SamplingFreq>(below(9) - 1);
        EDIDAudioModeSupport(&audio);
        int32_t address;
        EDIDGetCECPhysicalAddress(&address);
        uint8_t block[128];
        EDIDReadBlock(static_cast<int32_t>(below(260)) - 2, block);
        EDID_parsing(0);
        EDIDInfo();
    }

    std::mt19937 random_{kSeed};
};

TEST_F(BadInput, RandomAndMutatedEdidsAreReadDecodedAndAskedSafely)
{
    int decoded = 0;
    for (int round = 0; round < kRounds; ++round) {
        open_sink(random_edid());
        test::OutputCapture quiet;
        const int32_t read = EDIDRead();
        decoded += read;
        ask_everything(read == 1);
    }
    // The rounds reach the decode, not only the block checks.
    EXPECT_GT(decoded, kRounds / 4);
}

}  // namespace
