// A sink's EDID as a file: binary, or hex text in the form EDID tools print
// and collections keep (lines made only of hexadecimal byte pairs, with or
// without blanks between them; every other line is ignored).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// The bytes of the EDID in a file's content; throws ConfigError when the
// content is neither form. `name` says where the content came from.
std::vector<uint8_t> parse_edid_bytes(const std::string& content, const std::string& name);

// The bytes of the EDID file at path; throws ConfigError when it cannot be
// read or holds neither form.
std::vector<uint8_t> load_edid_file(const std::string& path);

}  // namespace sim
