/*
 * Assembles EDID images: the free functions pack timings, descriptors and data blocks into byte
 * strings, and the builder keeps them until bytes() lays out the whole image. Most setters only
 * record what to do, while descriptor() writes straight into the base block. An extension must be
 * added before anything is put in it, and its block number is its index in extensions_ plus one,
 * since the base block is 0. bytes() works on copies, so it can be called again after further
 * changes.
 */
#include "edid_builder.h"

#include <algorithm>
#include <stdexcept>

namespace test {
namespace {

constexpr size_t kBlock = 128;

}  // namespace

// Low bytes come first and the high bits of two fields share a byte. For 1080p60, hActive 1920 is
// 0x780 and hBlank 280 is 0x118, giving 0x80, 0x18 and the shared byte 0x71. Nothing is
// range-checked, so each value must fit its field.
Bytes dtd(const Timing& t)
{
    return {
        static_cast<uint8_t>(t.pixelClock & 0xFF),
        static_cast<uint8_t>(t.pixelClock >> 8),
        static_cast<uint8_t>(t.hActive & 0xFF),
        static_cast<uint8_t>(t.hBlank & 0xFF),
        static_cast<uint8_t>(((t.hActive >> 8) << 4) | (t.hBlank >> 8)),
        static_cast<uint8_t>(t.vActive & 0xFF),
        static_cast<uint8_t>(t.vBlank & 0xFF),
        static_cast<uint8_t>(((t.vActive >> 8) << 4) | (t.vBlank >> 8)),
        static_cast<uint8_t>(t.hSyncOffset & 0xFF),
        static_cast<uint8_t>(t.hSyncWidth & 0xFF),
        static_cast<uint8_t>(((t.vSyncOffset & 0x0F) << 4) | (t.vSyncWidth & 0x0F)),
        static_cast<uint8_t>(((t.hSyncOffset >> 8) << 6) | ((t.hSyncWidth >> 8) << 4) | ((t.vSyncOffset >> 4) << 2) |
                             (t.vSyncWidth >> 4)),
        static_cast<uint8_t>(t.hImageSize & 0xFF),
        static_cast<uint8_t>(t.vImageSize & 0xFF),
        static_cast<uint8_t>(((t.hImageSize >> 8) << 4) | (t.vImageSize >> 8)),
        0,
        0,
        t.flags,
    };
}

// The five header bytes and 13 data bytes make the 18 that descriptor() demands; shorter data is
// padded with zeros and longer data is cut.
Bytes display_descriptor(uint8_t tag, Bytes data)
{
    Bytes d = {0, 0, 0, tag, 0};
    data.resize(13, 0);
    d.insert(d.end(), data.begin(), data.end());
    return d;
}

// Tag 2 with three payload bytes gives the header 0x43. The length has five bits, so a payload
// must stay within 31 bytes for header and contents to agree.
Bytes data_block(uint8_t tag, Bytes payload)
{
    Bytes block = {static_cast<uint8_t>((tag << 5) | (payload.size() & 0x1F))};
    block.insert(block.end(), payload.begin(), payload.end());
    return block;
}

Timing timing_1080p60() { return {14850, 1920, 280, 1080, 45, 88, 44, 4, 5, 1600, 900, 0x1E}; }
Timing timing_720p60() { return {7425, 1280, 370, 720, 30, 110, 40, 5, 5, 1600, 900, 0x1E}; }
// The vertical values count the lines of one field, hence 540, and the flags differ from the
// progressive ones by the interlace bit 0x80.
Timing timing_1080i60() { return {7425, 1920, 280, 540, 22, 88, 44, 2, 5, 1600, 900, 0x9E}; }

// The old last byte is left out of the sum. A sum of 0x1F, for example, stores 0xE1, and the two
// wrap to 0.
void fix_checksum(uint8_t* block)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < kBlock - 1; ++i)
        sum = static_cast<uint8_t>(sum + block[i]);
    block[kBlock - 1] = static_cast<uint8_t>(-sum);
}

EdidBuilder::EdidBuilder() : base_(kBlock, 0)
{
    const Bytes header = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(header.begin(), header.end(), base_.begin());
    base_[18] = 1;     // version 1.3
    base_[19] = 3;
    base_[20] = 0x80;  // digital input
    for (size_t i = 38; i < 54; ++i)
        base_[i] = 0x01;  // unused standard timings
}

// Patches apply in call order, so a later one wins where they overlap. The range must lie inside
// the finished image, because bytes() copies without a bounds check.
EdidBuilder& EdidBuilder::set(size_t block, size_t offset, Bytes bytes)
{
    patches_.push_back({block, offset, std::move(bytes)});
    return *this;
}

EdidBuilder& EdidBuilder::descriptor(size_t slot, Bytes bytes)
{
    if (slot > 3 || bytes.size() != 18)
        throw std::invalid_argument("a base-block descriptor is one of 4 slots of 18 bytes");
    std::copy(bytes.begin(), bytes.end(), base_.begin() + 54 + 18 * static_cast<long>(slot));
    return *this;
}

// Byte 2 is a placeholder that bytes() fills in once the size of the collection is known.
size_t EdidBuilder::add_cea(uint8_t revision, uint8_t flags)
{
    extensions_.push_back({true, {0x02, revision, 0, flags}, {}, {}});
    return extensions_.size();
}

size_t EdidBuilder::add_block(Bytes bytes)
{
    bytes.resize(kBlock, 0);
    extensions_.push_back({false, std::move(bytes), {}, {}});
    return extensions_.size();
}

// Block 0 wraps to a huge index, so at() throws for the base block just as for a block not yet
// added.
EdidBuilder& EdidBuilder::add_data_block(size_t block, Bytes data)
{
    auto& collection = extensions_.at(block - 1).collection;
    collection.insert(collection.end(), data.begin(), data.end());
    return *this;
}

EdidBuilder& EdidBuilder::add_dtd(size_t block, Bytes descriptor)
{
    auto& dtds = extensions_.at(block - 1).dtds;
    dtds.insert(dtds.end(), descriptor.begin(), descriptor.end());
    return *this;
}

EdidBuilder& EdidBuilder::dtd_offset(size_t block, uint8_t d)
{
    extensions_.at(block - 1).d = d;
    return *this;
}

EdidBuilder& EdidBuilder::bad_checksum(size_t block)
{
    bad_checksums_.insert(block);
    return *this;
}

EdidBuilder& EdidBuilder::extension_count(uint8_t count)
{
    extension_count_ = count;
    return *this;
}

Bytes EdidBuilder::bytes() const
{
    Bytes out = base_;
    out[126] = static_cast<uint8_t>(extension_count_ >= 0 ? extension_count_ : static_cast<int>(extensions_.size()));
    for (const Extension& extension : extensions_) {
        Bytes block = extension.raw;
        if (extension.cea) {
            // Four header bytes precede the collection, so 4 bytes of data blocks put the timings
            // at offset 8.
            block[2] = static_cast<uint8_t>(extension.d >= 0 ? extension.d : 4 + static_cast<int>(extension.collection.size()));
            block.insert(block.end(), extension.collection.begin(), extension.collection.end());
            block.insert(block.end(), extension.dtds.begin(), extension.dtds.end());
            if (block.size() > kBlock - 1)
                throw std::invalid_argument("a CEA extension's contents run into its checksum");
            block.resize(kBlock, 0);
        }
        out.insert(out.end(), block.begin(), block.end());
    }
    // Patching after assembly lets a test overwrite computed bytes too, but byte 127 survives only
    // in a block marked with bad_checksum().
    for (const Patch& patch : patches_)
        std::copy(patch.bytes.begin(), patch.bytes.end(), out.begin() + static_cast<long>(patch.block * kBlock + patch.offset));
    for (size_t block = 0; block * kBlock < out.size(); ++block)
        if (!bad_checksums_.count(block))
            fix_checksum(out.data() + block * kBlock);
    return out;
}

}  // namespace test
