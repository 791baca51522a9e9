// The sink's EDID: read over E-DDC once per fill, checked, cached, decoded
// into records, and asked whether the sink accepts what the program is about
// to send. Operations answer 1 for success (or yes) and 0 for failure (or no).
#pragma once

#include <cstdint>

#include "modules/hdmi/audio.h"
#include "modules/hdmi/hdmi.h"

// Empties the cache and opens the DDC bus.
int32_t EDIDOpen();
// Empties the cache, drops the records and closes the DDC bus.
int32_t EDIDClose();
// Empties the cache and drops every record of the last decode.
void EDIDReset();
// Fills the cache from the sink unless it holds an EDID already.
int32_t EDIDRead();
// Block blockNum into the caller's 128 bytes: from the sink while the cache
// is empty, from the cache while it holds the block.
int32_t EDIDReadBlock(int32_t blockNum, uint8_t* outBuffer);
// Decodes the cached EDID into the records; prints the report when print
// is not 0.
int32_t EDID_parsing(int32_t print);
// The EDID report: the decode with printing on.
int32_t EDIDInfo();

// ---- what the sink accepts ----
int32_t EDIDHDMIModeSupport(const HDMIVideoParameter* pVideo);
int32_t EDIDVideoModeSupport(const HDMIVideoParameter* pVideo);
int32_t EDIDAudioModeSupport(const HDMIAudioParameter* pAudio);
int32_t EDIDGetCECPhysicalAddress(int32_t* outAddr);
