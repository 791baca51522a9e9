// EDIDs for tests, built from readable parts: a valid E-EDID 1.3 base block
// to start from, fields and descriptors set by name, CEA-861 extensions made
// of data blocks and detailed timings, checksums fixed at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <vector>

namespace test {

using Bytes = std::vector<uint8_t>;

// A detailed timing as the 18-byte descriptor carries it.
struct Timing {
    unsigned pixelClock;  // 10 kHz
    unsigned hActive, hBlank, vActive, vBlank;
    unsigned hSyncOffset = 0, hSyncWidth = 0, vSyncOffset = 0, vSyncWidth = 0;
    unsigned hImageSize = 0, vImageSize = 0;
    uint8_t flags = 0x18;  // d[17]: digital separate sync
};

// The descriptor bytes of a timing.
Bytes dtd(const Timing& t);
// A display descriptor: tag d[3] and up to 13 bytes from d[5] on.
Bytes display_descriptor(uint8_t tag, Bytes data);
// A data block: header byte of tag and the payload's length, then the payload.
Bytes data_block(uint8_t tag, Bytes payload);

// CEA-861 data block tags.
inline constexpr uint8_t kAudioBlock = 1, kVideoBlock = 2, kVendorBlock = 3, kSpeakerBlock = 4,
                         kExtendedBlock = 7;

// Timings of the CEA-861 formats used by the fixtures.
Timing timing_1080p60();
Timing timing_720p60();
Timing timing_1080i60();

class EdidBuilder {
public:
    // A base block with a good header, version 1.3, digital input, no
    // descriptors and no extensions.
    EdidBuilder();

    // Raw bytes at an offset of a block (0 the base block); applied after the
    // extensions are assembled, before the checksums.
    EdidBuilder& set(size_t block, size_t offset, Bytes bytes);
    // Base-block descriptor slot 0-3.
    EdidBuilder& descriptor(size_t slot, Bytes bytes);

    // Appends a CEA-861 extension; answers its block number.
    size_t add_cea(uint8_t revision = 3, uint8_t flags = 0);
    // Appends a raw extension block (a block map, an unknown tag).
    size_t add_block(Bytes bytes);
    EdidBuilder& add_data_block(size_t block, Bytes data);
    EdidBuilder& add_dtd(size_t block, Bytes descriptor);
    // Byte 2 of a CEA extension as given, in place of the collection's end.
    EdidBuilder& dtd_offset(size_t block, uint8_t d);
    // Leaves the block's checksum wrong.
    EdidBuilder& bad_checksum(size_t block);
    // Byte 126 as given, in place of the number of blocks added.
    EdidBuilder& extension_count(uint8_t count);

    Bytes bytes() const;

private:
    struct Extension {
        bool cea;
        Bytes raw;  // whole block when !cea; header bytes 0-3 when cea
        Bytes collection;
        Bytes dtds;
        int d = -1;
    };
    struct Patch {
        size_t block, offset;
        Bytes bytes;
    };
    Bytes base_;
    std::vector<Extension> extensions_;
    std::vector<Patch> patches_;
    std::set<size_t> bad_checksums_;
    int extension_count_ = -1;
};

// The 8-bit sum of a block made 0 by its last byte.
void fix_checksum(uint8_t* block);

}  // namespace test
