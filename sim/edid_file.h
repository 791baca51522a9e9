// A sink's EDID as a file: binary, or hex text in the form EDID tools print
// and collections keep (lines of hexadecimal byte pairs, with or without
// blanks between them; other lines, such as headings, are ignored). Either
// form holds at most 256 blocks, the most an E-EDID can have.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// The bytes of the EDID in a file's content; throws ConfigError when the
// content is neither form, is longer than 256 blocks, or has a line that
// begins as hex bytes and is not made of them. `name` says where the
// content came from.
std::vector<uint8_t> parse_edid_bytes(const std::string& content, const std::string& name);

// The bytes of the EDID file (or pipe) at path, read no further than an
// EDID can reach; throws ConfigError when it cannot be read or is refused
// as above.
std::vector<uint8_t> load_edid_file(const std::string& path);

}  // namespace sim
