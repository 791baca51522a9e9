// The sink's EDID: read over E-DDC once per fill, checked, cached, decoded
// into records, and asked whether the sink accepts what the program is about
// to send. Operations answer 1 for success (or yes) and 0 for failure (or no).
#pragma once

#include <cstddef>
#include <cstdint>

#include "edid_records.h"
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
// Fills the cache from an EDID the caller holds instead of the sink's (as a
// display whose own EDID is broken is given one from a file): block 0 must
// have a good checksum and size must hold every extension it announces;
// bytes past them are left out. Answers 1 when cached and decoded.
int32_t EDIDLoad(const uint8_t* data, size_t size);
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

// ---- what the sink declares, for a source choosing what to send ----
// The range limits display descriptor of the base block, E-EDID 1.4's
// offsets applied.
struct EDIDRangeLimits {
    uint32_t minVRateHz, maxVRateHz;
    uint32_t minHRateKHz, maxHRateKHz;
    uint32_t maxPixelClockKHz;  // 0: not given
};

int32_t EDIDColorSpaceSupport(ColorSpace space);
int32_t EDIDColorDepthSupport(ColorDepth depth, ColorSpace space);
// The first detailed timing of the base block: the preferred timing.
int32_t EDIDGetPreferredTiming(EDIDDetailedTiming* outTiming);
// The detailed timings of the base block, then those of the CEA extension,
// in their order, at most room of them; answers how many were stored.
int32_t EDIDGetDetailedTimings(EDIDDetailedTiming* outTimings, int32_t room);
// The short video descriptors of every timing extension in their order
// (bit 7 the native mark), at most room of them; answers how many.
int32_t EDIDGetShortVideoDescriptors(uint8_t* outCodes, int32_t room);
// Whether the sink lists the format's timing itself: a detailed timing of
// it, an established timing (640x480 at 60 Hz) or a standard timing of its
// size and rate.
int32_t EDIDListsTiming(VideoFormat format);
// The HDMI VSDB's maximum TMDS clock; 0 when the sink gives none.
int32_t EDIDGetMaxTMDSClock(uint32_t* outKHz);
int32_t EDIDGetRangeLimits(EDIDRangeLimits* outLimits);
// The CEA extension's basic-audio flag: 2-channel L-PCM at 32, 44.1 and 48 kHz.
int32_t EDIDBasicAudioSupport();
// The video capability data block's QS flag: the RGB quantisation range can
// be chosen by the source (CEA-861-E).
int32_t EDIDRGBRangeSelectable();
