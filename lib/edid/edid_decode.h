// The decode steps of the EDID: each fills its records from one block or
// descriptor. With print set they also write the EDID report while they
// decode, in the order of the walk.
#pragma once

#include <cstdint>

#include "edid_records.h"

// Copies block 0 into copy (128 bytes) and replaces *timings by a new list
// of its four descriptors. Answers byte 126, the extension count.
int32_t parse_edid2(uint8_t* copy, const uint8_t* block, EDIDDetailedTiming*& timings, int32_t print);

// Whether parse_eedid reads the extension: a CEA timing extension, or a
// block map it reports and skips. Extensions of any other tag (DisplayID,
// vendor blocks, a block that is no EDID) are left out of the decode.
bool IsCEADecodedExtension(const uint8_t* block);

// The report's one line for an extension left out of the decode.
void parse_other_extension(int32_t blockNum, const uint8_t* block, int32_t print);

// Decodes one extension block into cea and, when it carries data blocks,
// replaces *timings by a new list of the 18-byte slots after them.
int32_t parse_eedid(EDIDCEARecord& cea, const uint8_t* block, EDIDDetailedTiming*& timings, int32_t print);

// Fills timing from a detailed timing descriptor d[0..17]; a display
// descriptor (d[0] and d[1] both 0) leaves it untouched.
void parse_timingdescriptor(const uint8_t* d, EDIDDetailedTiming& timing, int32_t print);
