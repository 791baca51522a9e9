// The data block collection of a CEA-861 extension: the blocks from byte 4
// up to the DTD offset d (byte 2), each a header byte (tag in bits 7-5,
// payload length L in bits 4-0) and L payload bytes. The walk never leaves
// the 128-byte extension, whatever d and the lengths say.
#pragma once

#include <cstdint>

#include "edid_records.h"

inline constexpr uint8_t CEA_TAG_AUDIO = 1;
inline constexpr uint8_t CEA_TAG_VIDEO = 2;
inline constexpr uint8_t CEA_TAG_VENDOR = 3;
inline constexpr uint8_t CEA_TAG_SPEAKER = 4;
inline constexpr uint8_t CEA_TAG_EXTENDED = 7;
inline constexpr uint8_t CEA_COLLECTION_START = 4;

struct CEADataBlock {
    const uint8_t* p;  // the header byte, then the payload
    uint8_t offset;    // of the header byte in the extension
    uint8_t tag;
    uint8_t length;    // L as the header says
    uint8_t size;      // bytes of the block inside the extension: L + 1 unless cut off at its end
    uint8_t room;      // bytes from the header byte to the end of the extension
};

// Whether byte n of the block (counted from the header byte) exists.
inline bool CEAHasByte(const CEADataBlock& block, unsigned n) { return n < block.size; }

// Whether byte n counted from the block's header byte lies inside the
// extension, be it the block's own or one of the blocks after it.
inline bool CEAInExtension(const CEADataBlock& block, unsigned n) { return n < block.room; }

inline CEADataBlock CEADataBlockAt(const uint8_t* extension, uint8_t offset)
{
    const uint8_t header = extension[offset];
    const unsigned length = header & 0x1F;
    const unsigned room = EDID_BLOCK_SIZE - offset;
    return {extension + offset, offset, static_cast<uint8_t>(header >> 5), static_cast<uint8_t>(length),
            static_cast<uint8_t>(length + 1 < room ? length + 1 : room), static_cast<uint8_t>(room)};
}

struct CEADataBlockWalk {
    const uint8_t* extension;
    uint8_t offset;  // of the next block; where the walk ended once it is done
    uint8_t end;     // the DTD offset, or the end of the extension when d lies beyond it
};

inline CEADataBlockWalk CEAWalk(const uint8_t* extension)
{
    const uint8_t d = extension[2];
    return {extension, CEA_COLLECTION_START, d < EDID_BLOCK_SIZE ? d : static_cast<uint8_t>(EDID_BLOCK_SIZE)};
}

// The next block of the walk, or false when the walk has reached d.
inline bool CEANextDataBlock(CEADataBlockWalk& walk, CEADataBlock& block)
{
    if (walk.offset >= walk.end)
        return false;
    block = CEADataBlockAt(walk.extension, walk.offset);
    walk.offset = static_cast<uint8_t>(walk.offset + block.length + 1);
    return true;
}
