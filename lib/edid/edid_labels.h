// The texts of the EDID report, indexed by the codes the EDID carries.
#pragma once

#include <array>
#include <cstdint>

// Turns a decoded flag into a word for the report. Both results are string literals, so the
// pointer stays valid for the whole run, can go straight to a %s conversion and must not be freed
// or written to. Because the parameter is bool, a masked value works as well as a 0 or 1: flags &
// 0x20 yields 0x20 when the bit is set, which converts to true and gives "YES".
inline const char* YesNo(bool flag) { return flag ? "YES" : "NO"; }

// Bits count from 0 at the least significant end, as in the other notes on EDID bytes. The byte is
// widened to int before the shift, so an n from 8 to 31 simply answers false, while an n as large
// as the width of int would be undefined; callers should keep to 0 to 7. For 0x24, bit 5 gives
// 0x24 >> 5 = 1, so true, and bit 4 gives 0x24 >> 4 = 2, whose lowest bit is 0, so false.
inline bool Bit(uint8_t byte, unsigned n) { return (byte >> n) & 1u; }

// The order follows the bits of the two established timing bytes of the base block, lowest bit
// first: entries 0 to 7 are bits 0 to 7 of byte 35, entries 8 to 15 the same bits of byte 36. So
// byte 36 with the value 0x08 has bit 3 set and selects entry 8 + 3 = 11, "1024x768@60Hz"; entry 5
// is the 640x480 timing that CheckResolution tests as 1 << 5 in byte 35. Moving an entry would
// label a different bit. With the size fixed at 16, a dropped text would leave a null pointer at
// the end.
inline constexpr std::array<const char*, 16> pEstablishedTiming = {
    "800x600@60Hz",   "800x600@56Hz",   "640x480@75Hz",   "640x480@72Hz",
    "640x480@67Hz",   "640x480@60Hz",   "720x400@88Hz",   "720x400@70Hz",
    "1280x1024@75Hz", "1024x678@75Hz",  "1024x768@70Hz",  "1024x768@60Hz",
    "1024x768@87Hz(I)", "832x624@75Hz", "800x600@75Hz",   "800x600@72Hz",
};

// By VIC; entry 0 is never printed.
inline constexpr std::array<const char*, 64> pStandardResTiming = {
    "",
    "01 DMT0659   4:3                640x480p @  60Hz",
    "02 480p      4:3                720x480p @  60Hz",
    "03 480pH    16:9                720x480p @  60Hz",
    "04 720p     16:9               1280x720p @  60Hz",
    "05 1080i    16:9              1920x1080i @  60Hz",
    "06 480i      4:3          720(1440)x480i @  60Hz",
    "07 480iH    16:9          720(1440)x480i @  60Hz",
    "08 240p      4:3          720(1440)x240p @  60Hz",
    "09 240pH    16:9          720(1440)x240p @  60Hz",
    "10 480i4x    4:3             (2880)x480i @  60Hz",
    "11 480i4xH  16:9             (2880)x480i @  60Hz",
    "12 240p4x    4:3             (2880)x240p @  60Hz",
    "13 240p4xH  16:9             (2880)x240p @  60Hz",
    "14 480p2x    4:3               1440x480p @  60Hz",
    "15 480p2xH  16:9               1440x480p @  60Hz",
    "16 1080p    16:9              1920x1080p @  60Hz",
    "17 576p      4:3                720x576p @  50Hz",
    "18 576pH    16:9                720x576p @  50Hz",
    "19 720p50   16:9               1280x720p @  50Hz",
    "20 1080i25  16:9              1920x1080i @  50Hz",
    "21 576i      4:3          720(1440)x576i @  50Hz",
    "22 576iH    16:9          720(1440)x576i @  50Hz",
    "23 288p      4:3          720(1440)x288p @  50Hz",
    "24 288pH    16:9          720(1440)x288p @  50Hz",
    "25 576i4x    4:3             (2880)x576i @  50Hz",
    "26 576i4xH  16:9             (2880)x576i @  50Hz",
    "27 288p4x    4:3             (2880)x288p @  50Hz",
    "28 288p4xH  16:9             (2880)x288p @  50Hz",
    "29 576p2x    4:3               1440x576p @  50Hz",
    "30 576p2xH  16:9               1440x576p @  50Hz",
    "31 1080p50  16:9              1920x1080p @  50Hz",
    "32 1080p24  16:9              1920x1080p @  24Hz",
    "33 1080p25  16:9              1920x1080p @  25Hz",
    "34 1080p30  16:9              1920x1080p @  30Hz",
    "35 480p4x    4:3             (2880)x480p @  60Hz",
    "36 480p4xH  16:9             (2880)x480p @  60Hz",
    "37 576p4x    4:3             (2880)x576p @  50Hz",
    "38 576p4xH  16:9             (2880)x576p @  50Hz",
    "39 108Oi25  16:9  1920x1080i(1250 Total) @  50Hz",
    "40 1080i50  16:9              1920x1080i @ 100Hz",
    "41 720p100  16:9               1280x720p @ 100Hz",
    "42 576p100   4:3                720x576p @ 100Hz",
    "43 576p100H 16:9                720x576p @ 100Hz",
    "44 576i50    4:3          720(1440)x576i @ 100Hz",
    "45 576i50H  16:9          720(1440)x576i @ 100Hz",
    "46 1080i60  16:9              1920x1080i @ 120Hz",
    "47 720p120  16:9               1280x720p @ 120Hz",
    "48 480p119   4:3                720x480p @ 120Hz",
    "49 480p119H 16:9                720x480p @ 120Hz",
    "50 480i59    4:3          720(1440)x480i @ 120Hz",
    "51 480i59H  16:9          720(1440)x480i @ 120Hz",
    "52 576p200   4:3                720x576p @ 200Hz",
    "53 576p200H 16:9                720x576p @ 200Hz",
    "54 576i100   4:3          720(1440)x576i @ 200Hz",
    "55 576i100H 16:9          720(1440)x576i @ 200Hz",
    "56 480p239   4:3                720x480p @ 240Hz",
    "57 480p239H 16:9                720x480p @ 240Hz",
    "58 480i119   4:3          720(1440)x480i @ 240Hz",
    "59 480i119H 16:9          720(1440)x480i @ 240Hz",
    "60 720p24   16:9               1280x720p @  24Hz",
    "61 720p25   16:9               1280x720p @  25Hz",
    "62 720p30   16:9               1280x720p @  30Hz",
    "63 1080p120 16:9               1920x1080 @ 120Hz",
};

// By the audio format code, bits 6-3 of a short audio descriptor's first byte.
inline constexpr std::array<const char*, 16> pAudioFormat = {
    "0 = Reserved",
    "1 = Linear Pulse Code Modulation (LPCM)",
    "2 = AC-3",
    "3 = MPEG1 (Layers 1 and 2)",
    "4 = MP3",
    "5 = MPEG2",
    "6 = AAC",
    "7 = DTS",
    "8 = ATRAC",
    "9 = One-bit audio aka SACD",
    "10 = DD+",
    "11 = DTS-HD",
    "12 = MLP/Dolby TrueHD",
    "13 = DST Audio",
    "14 = Microsoft WMA Pro",
    "15 = Reserved",
};

// By the channel count less one.
inline constexpr std::array<const char*, 8> pADChannel = {
    "1 Channel", "2 Channel", "3 Channel", "4 Channel", "5 Channel", "6 Channel", "7 Channel", "8 Channel",
};

// By the bit of a short audio descriptor's rate byte.
inline constexpr std::array<const char*, 7> pSampleFreq = {
    "32kHz", "44kHz", "48kHz", "88kHz", "96kHz", "176kHz", "192kHz",
};

// By the bit of an LPCM descriptor's third byte.
inline constexpr std::array<const char*, 3> pBitrate = {"16Bit", "20Bit", "24Bit"};
