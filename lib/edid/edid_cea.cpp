// CEA-861 extension blocks: the header, the data block collection and the
// detailed timings after it; with print set the decode also writes their
// report, each data block printed from what was stored of it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "edid_blocks.h"
#include "edid_decode.h"
#include "edid_labels.h"
#include "edid_records.h"

namespace {

// The last 18-byte slot that ends before the checksum byte starts here.
constexpr size_t EDID_LAST_SLOT = EDID_BLOCK_SIZE - 1 - EDID_DESCRIPTOR_SIZE;
constexpr uint8_t SAD_FORMAT_LPCM = 1;
// A latency byte: 0 unknown, 255 no such stream, else (v - 1) * 2 ms.
constexpr uint8_t LATENCY_UNKNOWN = 0;
constexpr uint8_t LATENCY_NO_STREAM = 255;

// In the header flags a blank field stands for a set flag.
const char* Supported(unsigned bit) { return bit ? "   " : "Not"; }

// Copies the header byte and up to `payload` payload bytes of the block into
// field; bytes of the field the copy does not reach keep what they held.
template <size_t N>
void StoreBlock(std::array<uint8_t, N>& field, const CEADataBlock& block, size_t payload)
{
    size_t count = std::min({N, payload + 1, size_t{block.size}});
    std::copy_n(block.p, count, field.begin());
}

// Copies the header byte and the N - 1 bytes after it into field, whatever
// the block's length says: a shorter block lends the bytes of the one after
// it. Bytes past the end of the extension read 0.
template <size_t N>
void StoreFixedBlock(std::array<uint8_t, N>& field, const CEADataBlock& block)
{
    field.fill(0);
    std::copy_n(block.p, std::min(N, size_t{block.room}), field.begin());
}

void PrintBlockHead(const char* name, const CEADataBlock& block)
{
    printf("\tBlock Type.... %s\n", name);
    printf("\tBlock Length.. %d\n", block.length);
}

void PrintAudioBlock(const std::array<uint8_t, 4>& audio)
{
    const uint8_t format = (audio[1] >> 3) & 0x0F;
    printf("\tAudio Format Code : %s\n", pAudioFormat[format]);
    printf("\tChannel           : %s\n", pADChannel[audio[1] & 0x07]);
    printf("\tSampling Freq     :\n");
    for (size_t k = 0; k < pSampleFreq.size(); ++k)
        if (Bit(audio[2], static_cast<unsigned>(k)))
            printf("\t\t%s Supported\n", pSampleFreq[k]);
    printf("\tBit Rate          :\n");
    if (format == SAD_FORMAT_LPCM) {
        for (size_t k = 0; k < pBitrate.size(); ++k)
            if (Bit(audio[3], static_cast<unsigned>(k)))
                printf("\t\t%s Supported\n", pBitrate[k]);
    } else {
        printf("\t\t%dkhz\n", audio[3] * 8);
    }
}

void PrintVideoBlock(const decltype(EDIDCEARecord::videoBlock)& video)
{
    printf("\tTiming Supported..\n");
    const size_t count = std::min<size_t>(video[0] & 0x1F, video.size() - 1);
    for (size_t k = 1; k <= count; ++k) {
        const uint8_t vic = video[k] & 0x7F;
        if (vic >= 1 && vic < pStandardResTiming.size())
            printf("\t\t%s %s\n", pStandardResTiming[vic], (video[k] & SVD_NATIVE) ? "[Native]" : "");
        else
            printf("\t\t%s\n", "Reseved");
    }
}

void PrintLatency(uint8_t value, const char* no_stream)
{
    if (value == LATENCY_UNKNOWN)
        printf("invalid or unknown\n");
    else if (value == LATENCY_NO_STREAM)
        printf("%s\n", no_stream);
    else
        printf("%dms\n", (value - 1) * 2);
}

void PrintVendorBlock(const std::array<uint8_t, 13>& p)
{
    printf("\tIEEE Registration Number : 0x%2X%2X%2X\n", p[3], p[2], p[1]);
    printf("\tCEC Physical Address     :%d.%d.%d.%d\n", p[4] >> 4, p[4] & 0x0F, p[5] >> 4, p[5] & 0x0F);
    printf("\tDVI Duallink Operation   : %s\n", YesNo(Bit(p[6], 0)));
    printf("\tYCbCr 4:4:4 Support      : %s\n", YesNo(Bit(p[6], 3)));
    printf("\t30bpp Support            : %s\n", YesNo(Bit(p[6], 4)));
    printf("\t36bpp Support            : %s\n", YesNo(Bit(p[6], 5)));
    printf("\t48bpp Support            : %s\n", YesNo(Bit(p[6], 6)));
    printf("\tAI(ACP/ISRC) Support     : %s\n", YesNo(Bit(p[6], 7)));
    printf("\tMaxinum TMDS Clock       : %dMhz\n", p[7] * 5);
    printf("\tLatency Field Present    : %s\n", YesNo(Bit(p[8], 7)));
    printf("\tILatency Field Present   : %s\n", YesNo(Bit(p[8], 6)));
    if (Bit(p[8], 7)) {
        printf("\tVideo Latency : ");
        PrintLatency(p[9], "no video supported");
        printf("\tAudio Latency : ");
        PrintLatency(p[10], "no audio supported");
    }
    if (Bit(p[8], 6)) {
        printf("\tIVideo Latency : ");
        PrintLatency(p[11], "no video supported");
        printf("\tIAudio Latency : ");
        PrintLatency(p[12], "no audio supported");
    }
}

void PrintSpeakerBlock(const std::array<uint8_t, 4>& speaker, bool empty_form)
{
    if (empty_form) {
        printf("\t\tNo Data Block...\n");
        return;
    }
    const uint8_t s = speaker[1];
    printf("\t\tFront Left/Right Present : %s\n", YesNo(Bit(s, 0)));
    printf("\t\tLFE Present : %s\n", YesNo(Bit(s, 1)));
    printf("\t\tFront Center Present : %s\n", YesNo(Bit(s, 2)));
    printf("\t\tRear Left/Right Present : %s\n", YesNo(Bit(s, 3)));
    printf("\t\tRear Center Present : %s\n", YesNo(Bit(s, 4)));
    printf("\t\tFront Left/Right Center Present : %s\n", YesNo(Bit(s, 5)));
    printf("\t\tRear Left/Right Center Present : %s\n", YesNo(Bit(s, 6)));
}

// Stores one data block of the collection in cea.
void BlockHeadParse(const CEADataBlock& block, EDIDCEARecord& cea, int32_t print)
{
    switch (block.tag) {
    case CEA_TAG_AUDIO:
        StoreFixedBlock(cea.audioBlock, block);
        if (print) {
            PrintBlockHead("[AUDIO Data Block]", block);
            PrintAudioBlock(cea.audioBlock);
        }
        break;
    case CEA_TAG_VIDEO:
        StoreBlock(cea.videoBlock, block, block.length);
        if (print) {
            PrintBlockHead("[VIDEO Data Block]", block);
            PrintVideoBlock(cea.videoBlock);
        }
        break;
    case CEA_TAG_VENDOR:
        StoreBlock(cea.vendorBlock, block, block.length);
        if (print) {
            PrintBlockHead("[Vendor Specific Data Block]", block);
            PrintVendorBlock(cea.vendorBlock);
        }
        break;
    case CEA_TAG_SPEAKER: {
        StoreFixedBlock(cea.speakerBlock, block);
        // Only the first payload byte carries speakers; anything in the
        // reserved bytes makes the block the empty form.
        const bool empty_form = cea.speakerBlock[2] != 0 || cea.speakerBlock[3] != 0;
        if (empty_form)
            cea.speakerBlock = {0x80, 0, 0, 0};
        if (print) {
            PrintBlockHead("[Speaker Allocation Data Block]", block);
            PrintSpeakerBlock(cea.speakerBlock, empty_form);
        }
        break;
    }
    default:
        break;
    }
}

void PrintExtensionHeader(const uint8_t* block)
{
    const uint8_t d = block[2];
    const uint8_t flags = block[3];
    printf("\tRevision = %d\n", block[1]);
    if (d == 0)
        printf("\tThere are no DTDs and non-DTD Data..\n");
    else if (d == 4)
        printf("\tNo non-DTD data is present..\n");
    else
        printf("\t18Byte DTDs begins at %d \n", d);
    printf("\tDTV underscan....\t%s Supported\n", Supported(Bit(flags, 7)));
    printf("\tBasicAudio.......\t%s Supported\n", Supported(Bit(flags, 6)));
    printf("\tYCbCr 4:4:4......\t%s Supported\n", Supported(Bit(flags, 5)));
    printf("\tYCbCr 4:2:2......\t%s Supported\n", Supported(Bit(flags, 4)));
    printf("\tNative Format....\t%3d Supported\n", flags & 0x0F);
}

}  // namespace

bool IsCEADecodedExtension(const uint8_t* block) { return block[0] == EDID_TAG_CEA || block[0] == EDID_TAG_BLOCK_MAP; }

void parse_other_extension(int32_t blockNum, const uint8_t* block, int32_t print)
{
    if (print)
        printf("EDID Extension : Tag is unknown so far... block %d, tag 0x%02X\n", blockNum, block[0]);
}

int32_t parse_eedid(EDIDCEARecord& cea, const uint8_t* block, EDIDDetailedTiming*& timings, int32_t print)
{
    std::copy_n(block, cea.extHeader.size(), cea.extHeader.begin());
    if (block[0] == EDID_TAG_BLOCK_MAP) {
        if (print)
            printf("EDID Extension : Block Map...\n");
        return 1;
    }
    if (print) {
        printf("EDID Extension : CEA EDID Timing Extension...\n");
        PrintExtensionHeader(block);
    }
    const uint8_t d = block[2];
    // Without data blocks the DTDs are not decoded: the list stays as an
    // earlier extension left it.
    if (d == 0 || d == 4)
        return 1;

    if (print)
        printf("Data Block Collection Parse..\n");
    CEADataBlockWalk walk = CEAWalk(block);
    for (CEADataBlock data; CEANextDataBlock(walk, data);)
        BlockHeadParse(data, cea, print);

    size_t slots = walk.offset <= EDID_LAST_SLOT ? (EDID_LAST_SLOT - walk.offset) / EDID_DESCRIPTOR_SIZE + 1 : 0;
    delete[] timings;
    timings = new (std::nothrow) EDIDDetailedTiming[slots]{};
    if (print)
        printf("[Extension Detailed Timing Descriptor Block Parse]\n");
    for (size_t j = 0; j < slots; ++j) {
        EDIDDetailedTiming unkept{};
        if (print)
            printf("  Detailed Timing #%d\n", static_cast<int>(j));
        parse_timingdescriptor(block + walk.offset + EDID_DESCRIPTOR_SIZE * j, timings != nullptr ? timings[j] : unkept,
                               print);
    }
    cea.dtdCount = static_cast<uint8_t>(timings != nullptr ? slots : 0);
    return 1;
}
