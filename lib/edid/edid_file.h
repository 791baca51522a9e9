// A sink's EDID as a file: binary, or text in the forms of edid_text.h.
// Either form holds at most 256 blocks, the most an E-EDID can have.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace edid_file {

// An EDID file that cannot be read, or whose content is no EDID; the text
// says which and why.
class EdidFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Waiting for the file's bytes (a pipe nobody writes to) was cut short by a
// signal: the program asked to stop.
class EdidReadInterrupted : public EdidFileError {
public:
    using EdidFileError::EdidFileError;
};

// The bytes of the EDID in a file's content; throws EdidFileError when the
// content is neither form, is longer than 256 blocks, or is text refused as
// edid_text.h says. `name` says where the content came from.
std::vector<uint8_t> parse_edid_bytes(const std::string& content, const std::string& name);

// The bytes of the EDID file at path ("-": standard input), read as a stream
// (a pipe or a terminal as a file) no further than an EDID can reach; throws
// EdidFileError when the path is empty, when the file cannot be read (the
// system's reason given), or when its content is refused as above, and
// EdidReadInterrupted when a signal arrives while it waits for bytes.
std::vector<uint8_t> load_edid_file(const std::string& path);

}  // namespace edid_file
