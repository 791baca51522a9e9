// The layout of the sink's blocks (E-EDID 1.3/1.4, CEA-861) where more than one
// reader needs it, and the records the EDID decode fills from them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr size_t EDID_BLOCK_SIZE = 128;
// E-EDID 1.3/1.4 base block: the revision byte, established timings I (bit 5:
// 640x480 at 60 Hz), the eight two-byte standard timings and the four 18-byte
// descriptors.
inline constexpr size_t EDID_REVISION = 19;
inline constexpr size_t EDID_ESTABLISHED_TIMINGS_1 = 35;
inline constexpr uint8_t ESTABLISHED_640x480_60HZ = 1 << 5;
inline constexpr size_t EDID_STANDARD_TIMINGS = 38;
inline constexpr size_t EDID_STANDARD_TIMING_COUNT = 8;
inline constexpr size_t EDID_DESCRIPTORS_START = 54;
// Byte 126 of the base block: the number of extension blocks after it.
inline constexpr size_t EDID_EXTENSION_COUNT = 126;
// Tags (byte 3) of display descriptors that hold no timing.
inline constexpr uint8_t EDID_TAG_STANDARD_TIMINGS = 0xFA;
inline constexpr uint8_t EDID_TAG_RANGE_LIMITS = 0xFD;
// CEA-861 short video descriptor: the VIC in bits 6-0, bit 7 the native mark.
inline constexpr uint8_t SVD_VIC = 0x7F;
inline constexpr uint8_t SVD_NATIVE = 0x80;
// Byte 0 of an extension: a CEA-861 timing extension, or a block map that
// lists the tags of the blocks after it.
inline constexpr uint8_t EDID_TAG_CEA = 0x02;
inline constexpr uint8_t EDID_TAG_BLOCK_MAP = 0xF0;
inline constexpr size_t EDID_DESCRIPTOR_SIZE = 18;
// The four 18-byte descriptors of the base block.
inline constexpr size_t EDID_BASE_DESCRIPTORS = 4;
// 18-byte slots after the shortest data block collection (offset 4) that
// end before the checksum byte: offsets 4, 22, ..., 94.
inline constexpr size_t EDID_MAX_EXTENSION_DESCRIPTORS = 6;

// One 18-byte detailed timing descriptor, decoded; pixelClock 0 marks a slot
// without a timing.
struct EDIDDetailedTiming {
    uint32_t pixelClock;  // 10 kHz
    uint32_t hActive;
    uint32_t hBlank;
    uint32_t vActive;     // lines per field when interlaced
    uint32_t vBlank;
    uint32_t hSyncOffset;
    uint32_t hSyncWidth;
    uint32_t vSyncOffset;
    uint32_t vSyncWidth;
    uint32_t hImageSize;  // mm
    uint32_t vImageSize;  // mm
    uint32_t hBorder;
    uint32_t vBorder;
    uint32_t interlaced;
    uint32_t stereo;
    uint32_t syncType;
    uint32_t hSyncPositive;
    uint32_t vSyncPositive;
    uint32_t stereoInterleave;
};

// A two-byte standard timing identifier of the base block: (h / 8) - 31,
// then the aspect in bits 7-6 (16:10, 4:3, 5:4, 16:9) and the field rate
// less 60 in bits 5-0.
struct EDIDStandardTiming {
    uint32_t hActive, vActive, rateHz;
};

inline EDIDStandardTiming DecodeStandardTiming(const uint8_t* id)
{
    const uint32_t h = id[0] * 8u + 248u;
    uint32_t v = 0;
    switch (id[1] >> 6) {
    case 0: v = h * 10 / 16; break;
    case 1: v = h * 3 / 4; break;
    case 2: v = h * 4 / 5; break;
    default: v = h * 9 / 16; break;
    }
    return {h, v, (id[1] & 0x3Fu) + 60u};
}

// Raw bytes of the CEA-861 extension blocks, as the decode keeps them.
struct EDIDCEARecord {
    std::array<uint8_t, 4> extHeader;     // tag, revision, DTD offset, flags
    std::array<uint8_t, 32> videoBlock;   // header byte and up to 31 short video descriptors
    std::array<uint8_t, 4> audioBlock;    // header byte and the first short audio descriptor
    std::array<uint8_t, 13> vendorBlock;  // header byte and up to 12 payload bytes
    std::array<uint8_t, 4> speakerBlock;  // header byte and three payload bytes
    uint8_t dtdCount;                     // records in the extension's timing list
};
