// A sink's EDID as text, in the forms people paste: the hex dump this
// project's programs print ("0x00 0xFF ..."), bytes in hex with or without
// blanks or commas between them (a list in code too), bytes in decimal
// separated by commas, the EDID property of `xrandr --props` (an "EDID:"
// heading, 16 bytes a line below it) and edid-decode's output (its hex block
// between "edid-decode (hex):" and a line of dashes; its decode is not read).
// Lines that are not bytes, such as headings and notes, are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace edid_file {

// The bytes of the EDID in text. Throws EdidFileError (edid_file.h), its
// text beginning with `name`, when no line holds bytes, when a line begins
// as bytes and is not made of them (a lost digit or a stray character would
// shift every byte after it), or when xrandr's output holds the EDIDs of
// several outputs.
std::vector<uint8_t> parse_edid_text(const std::string& text, const std::string& name);

}  // namespace edid_file
