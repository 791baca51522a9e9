// What the EDID cache and the last decode hold, for the module's queries.
#pragma once

#include <cstdint>

#include "edid_records.h"

struct EDIDCacheView {
    const uint8_t* data;  // block n at n * 128; null while the cache is empty
    int32_t extensions;   // blocks after block 0 in data
    const uint8_t* edid;  // the decoded copy of block 0, 128 bytes
    const EDIDCEARecord* cea;
    const EDIDDetailedTiming* baseTimings;       // 4 records, or null
    const EDIDDetailedTiming* extensionTimings;  // cea->dtdCount records, or null
};

EDIDCacheView EDIDCache();
