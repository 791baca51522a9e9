/*
 * Turns the raw bytes of an EDID into sentences about where they depart from E-EDID. FileProblems
 * judges the base block and the total size; ConformityNotes takes its sentences over as faults,
 * walks the extension blocks that are there, hands the bytes to CheckBlockMap and ends with any
 * surplus at the end. The steps read one byte vector by fixed offsets and keep no state between
 * calls, so the test for a whole base block has to come before whatever indexes into it.
 */
#include "edid_conformity.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <numeric>
#include <optional>

#include "lib/edid/edid_records.h"

namespace edidinfo {
namespace {

constexpr size_t kBlock = EDID_BLOCK_SIZE;
constexpr std::array<uint8_t, 8> kHeader{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr size_t kRevision = 19;
// E-EDID 1.3 puts a block map in block 1 when there are two extensions or
// more, and a second one in block 128 past 127 of them.
constexpr unsigned kFirstMapBlock = 1;
constexpr unsigned kSecondMapBlock = 128;
constexpr uint8_t kRevisionWithoutMap = 4;

// The extension tags E-EDID and the VESA standards it names define.
struct ExtensionTag {
    uint8_t tag;
    const char* name;
};
constexpr ExtensionTag kExtensionTags[] = {
    {0x02, "CEA-861"},        {0x10, "video timing block"},        {0x40, "display information"},
    {0x50, "localised string"}, {0x60, "digital packet video link"}, {0x70, "DisplayID"},
    {EDID_TAG_BLOCK_MAP, "block map"}, {0xFF, "manufacturer's"},
};

// An empty result marks a tag outside the table: ConformityNotes counts that as a fault, and
// TagText falls back to wording such as "tag 0x55".
std::optional<const char*> TagName(uint8_t tag)
{
    for (const ExtensionTag& known : kExtensionTags)
        if (known.tag == tag)
            return known.name;
    return std::nullopt;
}

std::string Hex(unsigned value)
{
    char text[8];
    snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

std::string HexBytes(const uint8_t* bytes, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        char pair[4];
        // The four chars hold exactly the blank, two digits and the terminating null.
        snprintf(pair, sizeof pair, "%s%02X", i == 0 ? "" : " ", bytes[i]);
        text += pair;
    }
    return text;
}

// The checksum byte a block has, and the one its other bytes need.
std::optional<std::string> ChecksumProblem(const uint8_t* block, const std::string& which)
{
    // The uint8_t start value makes the sum wrap modulo 256. A sum of 0xF0 needs a last byte of
    // 0x10; for a sum of 0 the cast below cuts 0x100 to 0x00.
    const uint8_t sum = std::accumulate(block, block + kBlock - 1, uint8_t{0});
    const uint8_t needed = static_cast<uint8_t>(0x100 - sum);
    if (block[kBlock - 1] == needed)
        return std::nullopt;
    return "the checksum of " + which + " is " + Hex(block[kBlock - 1]) + "; its bytes need " + Hex(needed);
}

// Needs a whole base block, as the count is read from it. A count of 2 gives (1 + 2) * 128 = 384
// bytes.
size_t AnnouncedBytes(const std::vector<uint8_t>& edid) { return (1 + size_t{edid[EDID_EXTENSION_COUNT]}) * kBlock; }

std::string TagText(uint8_t tag)
{
    const std::optional<const char*> name = TagName(tag);
    return name ? *name : "tag " + Hex(tag);
}

std::string ExtensionName(unsigned block, uint8_t tag) { return "block " + std::to_string(block) + " (" + TagText(tag) + ")"; }

void CheckBlockMap(const std::vector<uint8_t>& edid, size_t present, std::vector<ConformityNote>& notes)
{
    const unsigned extensions = edid[EDID_EXTENSION_COUNT];
    // The test of present guards the read of edid[kBlock]: a file cut off after its base block can
    // still announce two extensions.
    if (extensions >= 2 && edid[kRevision] < kRevisionWithoutMap && present >= 1 && edid[kBlock] != EDID_TAG_BLOCK_MAP)
        notes.push_back({true, "an E-EDID 1." + std::to_string(edid[kRevision]) + " with " +
                                   std::to_string(extensions) + " extensions has a block map in block 1, not a " + TagText(edid[kBlock]) +
                                   " extension"});
    for (unsigned n = 1; n <= present; ++n) {
        const uint8_t* block = edid.data() + n * kBlock;
        if (block[0] != EDID_TAG_BLOCK_MAP)
            continue;
        if (n != kFirstMapBlock && n != kSecondMapBlock) {
            notes.push_back({true, "block " + std::to_string(n) + " is a block map, which belongs in block 1 or 128"});
            continue;
        }
        // Entry k of the map is the tag of block n + k.
        for (unsigned k = 1; k < kBlock - 1; ++k) {
            // k stops at 126 because the block's last byte is its checksum. The map in block 1
            // thus covers blocks 2 to 127, the one in block 128 blocks 129 to 254.
            const unsigned described = n + k;
            // Entries past the last block are to be 0. With 3 extensions, all present, entries 1
            // and 2 hold the tags of blocks 2 and 3, and entry 3 is compared with 0.
            const uint8_t expected = described <= present ? edid[described * kBlock] : 0;
            if (described <= extensions && described > present)
                continue;  // the block is missing: FileProblems says so
            if (block[k] != expected) {
                notes.push_back({true, "the block map of block " + std::to_string(n) + " gives block " +
                                           std::to_string(described) + " the tag " + Hex(block[k]) + ", not " +
                                           Hex(expected)});
                // One shifted entry puts the later ones out too, so a map gets a note for its
                // first mismatch only.
                break;
            }
        }
    }
}

}  // namespace

std::vector<std::string> FileProblems(const std::vector<uint8_t>& edid)
{
    // Returns at once, because the header, count and checksum below are read at offsets a shorter
    // file may not have.
    if (edid.size() < kBlock)
        return {"truncated: " + std::to_string(edid.size()) + " bytes, less than the 128 of a base block"};
    std::vector<std::string> problems;
    if (!std::equal(kHeader.begin(), kHeader.end(), edid.begin()))
        problems.push_back("not an EDID: it begins " + HexBytes(edid.data(), kHeader.size()) +
                           ", not with the EDID header " + HexBytes(kHeader.data(), kHeader.size()));
    if (std::optional<std::string> checksum = ChecksumProblem(edid.data(), "the base block"))
        problems.push_back(*checksum);
    if (edid.size() < AnnouncedBytes(edid))
        problems.push_back("truncated: the base block announces " + std::to_string(edid[EDID_EXTENSION_COUNT]) +
                           (edid[EDID_EXTENSION_COUNT] == 1 ? " extension, " : " extensions, ") + std::to_string(AnnouncedBytes(edid)) + " bytes, and there are " +
                           std::to_string(edid.size()));
    return problems;
}

std::vector<ConformityNote> ConformityNotes(const std::vector<uint8_t>& edid)
{
    std::vector<ConformityNote> notes;
    for (std::string& problem : FileProblems(edid))
        notes.push_back({true, std::move(problem)});
    if (edid.size() < kBlock)
        return notes;
    // Counts only whole blocks that are both announced and there: 300 bytes announcing 2
    // extensions give min(2, 300 / 128 - 1) = 1. The return above keeps the subtraction from
    // wrapping below zero.
    const size_t present = std::min<size_t>(edid[EDID_EXTENSION_COUNT], edid.size() / kBlock - 1);
    for (unsigned n = 1; n <= present; ++n) {
        const uint8_t* block = edid.data() + n * kBlock;
        const std::string name = ExtensionName(n, block[0]);
        if (std::optional<std::string> checksum = ChecksumProblem(block, name))
            notes.push_back({true, *checksum});
        // An unknown tag is a fault; a known one that is neither CEA nor a block map conforms, and
        // earns only a remark.
        if (!TagName(block[0]))
            notes.push_back({true, "block " + std::to_string(n) + " has the tag " + Hex(block[0]) +
                                       ", which is none of E-EDID's extensions"});
        else if (block[0] != EDID_TAG_CEA && block[0] != EDID_TAG_BLOCK_MAP)
            notes.push_back({false, name + " is an extension the library does not decode"});
    }
    CheckBlockMap(edid, present, notes);
    if (edid.size() > AnnouncedBytes(edid))
        notes.push_back({false, std::to_string(edid.size() - AnnouncedBytes(edid)) + " bytes past the " +
                                    std::to_string(AnnouncedBytes(edid)) + " the base block announces, not read"});
    return notes;
}

}  // namespace edidinfo
