// Whether the bytes of an EDID are what E-EDID (VESA E-EDID 1.3 and 1.4)
// says an EDID is: its header, the checksum of every block, the blocks its
// base block announces, the extensions' tags and the block map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace edidinfo {

struct ConformityNote {
    bool fault;        // the EDID does not conform; otherwise a remark
    std::string text;  // a sentence without its full stop
};

// What keeps the bytes from being an EDID at all, or a whole one: no base
// block, no header, the base block's checksum, blocks it announces that are
// missing. Empty when there is none.
std::vector<std::string> FileProblems(const std::vector<uint8_t>& edid);

// Every note on the bytes: the file's problems, then each extension's
// checksum and tag, the block map, and bytes past the announced blocks.
std::vector<ConformityNote> ConformityNotes(const std::vector<uint8_t>& edid);

}  // namespace edidinfo
