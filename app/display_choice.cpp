#include "display_choice.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

#include "lib/edid/edid_records.h"
#include "lib/edid/edid_video_params.h"
#include "lib/edid/libedid.h"
#include "lib/hdmi/libhdmi_tables.h"

namespace {

// What every HDMI and DVI receiver takes on a single link when its EDID
// states no maximum TMDS clock.
constexpr uint32_t SINGLE_LINK_MAX_TMDS_KHZ = 165000;
// The most short video descriptors and detailed timings an EDID of 256
// blocks can carry is far beyond what a display declares; these bound what
// the choice looks at.
constexpr int32_t MAX_CODES = 128;
constexpr int32_t MAX_TIMINGS = 16;
// A picture at least this much wider than high is 16:9 rather than 4:3.
constexpr double WIDE_PICTURE = 1.5;

struct FormatPicture {
    uint16_t width, height;
    char scan;  // 'P' or 'I'
    uint16_t rateHz;
};

// The picture of each VideoFormat, as its name gives it.
constexpr std::array<FormatPicture, max_video_formats> FORMAT_PICTURES = {{
    {640, 480, 'P', 60},   {720, 480, 'P', 60},   {1280, 720, 'P', 60},  {1920, 1080, 'I', 60},
    {720, 480, 'I', 60},   {720, 240, 'P', 60},   {2880, 480, 'I', 60},  {2880, 240, 'P', 60},
    {1440, 480, 'P', 60},  {1920, 1080, 'P', 60}, {720, 576, 'P', 50},   {1280, 720, 'P', 50},
    {1920, 1080, 'I', 50}, {720, 576, 'I', 50},   {720, 288, 'P', 50},   {2880, 576, 'I', 50},
    {2880, 288, 'P', 50},  {1440, 576, 'P', 50},  {1920, 1080, 'P', 50}, {1920, 1080, 'P', 24},
    {1920, 1080, 'P', 25}, {1920, 1080, 'P', 30}, {2880, 480, 'P', 60},  {2880, 576, 'P', 50},
    {1920, 1080, 'I', 50}, {1920, 1080, 'I', 100}, {1280, 720, 'P', 100}, {720, 576, 'P', 100},
    {720, 576, 'I', 100},  {1920, 1080, 'I', 120}, {1280, 720, 'P', 120}, {720, 480, 'P', 120},
    {720, 480, 'I', 120},  {720, 576, 'P', 200},  {720, 576, 'I', 200},  {720, 480, 'P', 240},
    {720, 480, 'I', 240},
}};

struct Format {
    VideoFormat format;
    PixelAspectRatio aspect;
};

bool HasTwoAspects(VideoFormat f) { return aVideoParams[f].vic4x3 != aVideoParams[f].vic16x9; }

// The picture aspect of a format with one VIC: 640x480 is 4:3, the HD
// formats 16:9.
PixelAspectRatio OnlyAspect(VideoFormat f)
{
    return f == v640x480p_60Hz ? HDMI_PIXEL_RATIO_4_3 : HDMI_PIXEL_RATIO_16_9;
}

uint8_t VicOf(const Format& f)
{
    return f.aspect == HDMI_PIXEL_RATIO_16_9 ? aVideoParams[f.format].vic16x9 : aVideoParams[f.format].vic4x3;
}

std::optional<Format> FormatOfVic(uint8_t vic)
{
    for (int32_t f = 0; f < max_video_formats; ++f) {
        const auto format = static_cast<VideoFormat>(f);
        if (vic == aVideoParams[f].vic4x3)
            return Format{format, HasTwoAspects(format) ? HDMI_PIXEL_RATIO_4_3 : OnlyAspect(format)};
        if (vic == aVideoParams[f].vic16x9)
            return Format{format, HDMI_PIXEL_RATIO_16_9};
    }
    return std::nullopt;
}

// What the display declares: read once for the whole choice.
struct Declared {
    bool hdmi = false;
    std::vector<uint8_t> codes;  // short video descriptors in order
    std::vector<EDIDDetailedTiming> timings;
    uint32_t maxTmdsKHz = SINGLE_LINK_MAX_TMDS_KHZ;
    bool tmdsStated = false;
    std::optional<EDIDRangeLimits> range;
};

Declared ReadDeclared()
{
    Declared d;
    const HDMIVideoParameter hdmi{HDMI, v640x480p_60Hz, HDMI_CS_RGB, HDMI_CD_24, HDMI_COLORIMETRY_NO_DATA,
                                  HDMI_PIXEL_RATIO_4_3};
    d.hdmi = EDIDHDMIModeSupport(&hdmi) == 1;
    std::array<uint8_t, MAX_CODES> codes{};
    d.codes.assign(codes.begin(), codes.begin() + EDIDGetShortVideoDescriptors(codes.data(), MAX_CODES));
    std::array<EDIDDetailedTiming, MAX_TIMINGS> timings{};
    d.timings.assign(timings.begin(), timings.begin() + EDIDGetDetailedTimings(timings.data(), MAX_TIMINGS));
    uint32_t tmds = 0;
    if (EDIDGetMaxTMDSClock(&tmds)) {
        d.maxTmdsKHz = tmds;
        d.tmdsStated = true;
    }
    EDIDRangeLimits range{};
    if (EDIDGetRangeLimits(&range))
        d.range = range;
    return d;
}

bool DeclaresVic(const Declared& d, uint8_t vic)
{
    for (uint8_t code : d.codes)
        if ((code & SVD_VIC) == vic)
            return true;
    return false;
}

std::string MHz(uint32_t kHz)
{
    char text[32];
    snprintf(text, sizeof text, "%.2f", kHz / 1000.0);
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s + " MHz";
}

std::string Decimal(double value, int places)
{
    char text[32];
    snprintf(text, sizeof text, "%.*f", places, value);
    return text;
}

// Why the display's limits exclude the format at the colour depth, or
// empty: the maximum TMDS clock, then the range limits' pixel clock, line
// rate and field rate (whole kHz and Hz, a rate counting as its nearest).
std::string Excluded(const Declared& d, VideoFormat f, ColorDepth depth)
{
    const uint32_t tmds = TMDSClockKHz(f, depth);
    if (tmds > d.maxTmdsKHz)
        return "its TMDS clock of " + MHz(tmds) + " is above the display's maximum of " + MHz(d.maxTmdsKHz);
    if (!d.range)
        return "";
    const HDMIVideoParamsItem& row = HDMIVideoParams[f];
    const uint32_t pixelKHz = row.pixelClock * 10;
    const unsigned hTotal = row.params.HVLine >> 12;
    const unsigned vTotal = row.params.HVLine & 0xFFF;
    const double lineKHz = static_cast<double>(pixelKHz) / hTotal;
    const double fieldHz = lineKHz * 1000.0 / vTotal * (row.params.interlaced ? 2 : 1);
    const EDIDRangeLimits& r = *d.range;
    auto outside = [](double rate, uint32_t min, uint32_t max) {
        const long whole = std::lround(rate);
        return whole < static_cast<long>(min) || whole > static_cast<long>(max);
    };
    if (r.maxPixelClockKHz != 0 && pixelKHz > r.maxPixelClockKHz)
        return "its pixel clock of " + MHz(pixelKHz) + " is above the display's range limit of " +
               MHz(r.maxPixelClockKHz);
    if (outside(lineKHz, r.minHRateKHz, r.maxHRateKHz))
        return "its line rate of " + Decimal(lineKHz, 3) + " kHz is outside the display's range of " +
               std::to_string(r.minHRateKHz) + " to " + std::to_string(r.maxHRateKHz) + " kHz";
    if (outside(fieldHz, r.minVRateHz, r.maxVRateHz))
        return "its field rate of " + Decimal(fieldHz, 2) + " Hz is outside the display's range of " +
               std::to_string(r.minVRateHz) + " to " + std::to_string(r.maxVRateHz) + " Hz";
    return "";
}

// A declared format is sent unless the display's limits exclude it; a
// timing the display lists itself wins over its limits.
std::string Refused(const Declared& d, VideoFormat f)
{
    if (EDIDListsTiming(f))
        return "";
    return Excluded(d, f, HDMI_CD_24);
}

// The driver's format a detailed timing is, with the picture aspect its
// image size gives, or that of the display's video codes.
std::optional<Format> FormatOfTiming(const Declared& d, const EDIDDetailedTiming& t)
{
    for (int32_t f = 0; f < max_video_formats; ++f) {
        const VideoParamsItem& row = aVideoParams[f];
        if (t.pixelClock != row.pixelClock || t.hActive != row.hActive || t.hBlank != row.hBlank ||
            t.vActive != row.vActive || t.vBlank != row.vBlank ||
            (t.interlaced != 0) != (HDMIVideoParams[f].params.interlaced != 0))
            continue;
        const auto format = static_cast<VideoFormat>(f);
        if (!HasTwoAspects(format))
            return Format{format, OnlyAspect(format)};
        if (t.hImageSize != 0 && t.vImageSize != 0)
            return Format{format, static_cast<double>(t.hImageSize) / t.vImageSize >= WIDE_PICTURE
                                      ? HDMI_PIXEL_RATIO_16_9
                                      : HDMI_PIXEL_RATIO_4_3};
        const bool wide = DeclaresVic(d, row.vic16x9) && !DeclaresVic(d, row.vic4x3);
        return Format{format, wide ? HDMI_PIXEL_RATIO_16_9 : HDMI_PIXEL_RATIO_4_3};
    }
    return std::nullopt;
}

// The automatic choice of the format: the preferred timing; the video codes,
// native ones first; the other detailed timings; 640x480. Sets why when
// nothing fits.
std::optional<Format> ChooseFormat(const Declared& d, std::string& why)
{
    if (!d.timings.empty())
        if (std::optional<Format> preferred = FormatOfTiming(d, d.timings.front()))
            return preferred;
    std::string firstRefusal;
    for (bool native : {true, false}) {
        for (uint8_t code : d.codes) {
            if (((code & SVD_NATIVE) != 0) != native)
                continue;
            std::optional<Format> f = FormatOfVic(code & SVD_VIC);
            if (!f)
                continue;
            const std::string refused = Refused(d, f->format);
            if (refused.empty())
                return f;
            if (firstRefusal.empty())
                firstRefusal = FormatName(f->format, f->aspect) + ": " + refused;
        }
    }
    for (const EDIDDetailedTiming& t : d.timings)
        if (std::optional<Format> f = FormatOfTiming(d, t))
            return f;
    const std::string refused = Refused(d, v640x480p_60Hz);
    if (refused.empty())
        return Format{v640x480p_60Hz, HDMI_PIXEL_RATIO_4_3};
    why = "no format of the display fits: 640x480P 60Hz: " + refused;
    if (!firstRefusal.empty())
        why += "; " + firstRefusal;
    return std::nullopt;
}

// --mode VIC: taken when the display declares it within its limits, or its
// range takes it; answers why not otherwise.
std::string RefusedVic(const Declared& d, int32_t vic, std::optional<Format>& taken)
{
    std::optional<Format> f = vic > 0 && vic <= SVD_VIC ? FormatOfVic(static_cast<uint8_t>(vic)) : std::nullopt;
    if (!f)
        return "VIC " + std::to_string(vic) + " is none of the driver's formats";
    const std::string name = "VIC " + std::to_string(vic) + " (" + FormatName(f->format, f->aspect) + ")";
    const bool declared = DeclaresVic(d, static_cast<uint8_t>(vic)) || EDIDListsTiming(f->format);
    const std::string excluded = EDIDListsTiming(f->format) ? "" : Excluded(d, f->format, HDMI_CD_24);
    if (!excluded.empty())
        return name + " does not fit the display: " + excluded;
    if (!declared && !d.range)
        return name + " is not declared by the display, which gives no range limits";
    taken = f;
    return "";
}

ColorSpace ChooseColour(ColourAsked asked, bool hdmi, std::vector<std::string>& notes)
{
    if (asked == ColourAsked::automatic || asked == ColourAsked::rgb)
        return HDMI_CS_RGB;
    const bool ycbcr444 = asked == ColourAsked::ycbcr444;
    const char* name = ycbcr444 ? "YCbCr 4:4:4" : "YCbCr 4:2:2";
    if (!hdmi) {
        notes.push_back(std::string(name) + " asked; DVI carries RGB only: RGB");
        return HDMI_CS_RGB;
    }
    const ColorSpace space = ycbcr444 ? HDMI_CS_YCBCR444 : HDMI_CS_YCBCR422;
    if (EDIDColorSpaceSupport(space))
        return space;
    // 4:4:4 is the nearest to 4:2:2; RGB, which every display takes, to both.
    if (!ycbcr444 && EDIDColorSpaceSupport(HDMI_CS_YCBCR444)) {
        notes.push_back("YCbCr 4:2:2 asked; the display does not declare it: YCbCr 4:4:4");
        return HDMI_CS_YCBCR444;
    }
    notes.push_back(std::string(name) + " asked; the display does not declare it: RGB");
    return HDMI_CS_RGB;
}

ColorDepth ChooseDepth(DepthAsked asked, bool hdmi, ColorSpace space, VideoFormat f, const Declared& d,
                       std::vector<std::string>& notes)
{
    if (asked == DepthAsked::automatic || asked == DepthAsked::bits24)
        return HDMI_CD_24;
    const int bits = asked == DepthAsked::bits30 ? 30 : 36;
    const std::string what = std::to_string(bits) + "-bit colour asked; ";
    if (!hdmi) {
        notes.push_back(what + "DVI carries 24-bit colour only: 24-bit");
        return HDMI_CD_24;
    }
    if (space == HDMI_CS_YCBCR422) {
        notes.push_back(what + "YCbCr 4:2:2 carries its 12-bit samples at the 24-bit clock: 24-bit");
        return HDMI_CD_24;
    }
    for (ColorDepth depth : {HDMI_CD_36, HDMI_CD_30}) {
        const int depthBits = depth == HDMI_CD_36 ? 36 : 30;
        if (depthBits > bits || !EDIDColorDepthSupport(depth, space))
            continue;
        if (TMDSClockKHz(f, depth) > d.maxTmdsKHz)
            continue;
        if (depthBits != bits)
            notes.push_back(what + "the display does not take it here: " + std::to_string(depthBits) + "-bit");
        return depth;
    }
    const uint32_t tmds = TMDSClockKHz(f, asked == DepthAsked::bits30 ? HDMI_CD_30 : HDMI_CD_36);
    if (EDIDColorDepthSupport(asked == DepthAsked::bits30 ? HDMI_CD_30 : HDMI_CD_36, space) && tmds > d.maxTmdsKHz)
        notes.push_back(what + "its TMDS clock of " + MHz(tmds) + " is above the display's maximum of " +
                        MHz(d.maxTmdsKHz) + ": 24-bit");
    else
        notes.push_back(what + "the display does not declare it: 24-bit");
    return HDMI_CD_24;
}

// CEA-861: limited range for the CE formats, full for the IT formats
// (640x480) and on DVI; YCbCr is sent limited. Another range only where
// the display's video capability block says the range can be chosen.
bool ChooseFullRange(RangeAsked asked, bool hdmi, ColorSpace space, VideoFormat f, std::vector<std::string>& notes)
{
    if (space != HDMI_CS_RGB) {
        if (asked == RangeAsked::full)
            notes.push_back("full range asked; YCbCr is sent limited range");
        return false;
    }
    const bool itFormat = !hdmi || f == v640x480p_60Hz;
    if (asked == RangeAsked::automatic || (asked == RangeAsked::full) == itFormat)
        return itFormat;
    if (!hdmi) {
        notes.push_back("limited range asked; DVI is full range");
        return true;
    }
    if (EDIDRGBRangeSelectable())
        return asked == RangeAsked::full;
    notes.push_back(std::string(asked == RangeAsked::full ? "full" : "limited") +
                    " range asked; the display does not take a chosen RGB range: " + (itFormat ? "full" : "limited"));
    return itFormat;
}

struct Rate {
    SamplingFreq freq;
    uint8_t basic;  // one of the rates the basic-audio flag declares
};

// The rates in the order they are preferred: those every display with
// audio takes first, 48 kHz before 44.1.
constexpr std::array<Rate, 7> RATES = {{
    {SF_48KHZ, 1}, {SF_44KHZ, 1}, {SF_32KHZ, 1}, {SF_96KHZ, 0}, {SF_88KHZ, 0}, {SF_192KHZ, 0}, {SF_176KHZ, 0},
}};

// The first rate the display declares for 2-channel L-PCM.
std::optional<SamplingFreq> DeclaredRate()
{
    const bool basic = EDIDBasicAudioSupport() == 1;
    HDMIAudioParameter query{I2S_PORT, HDMI_ASP, LPCM_FORMAT, CH_2, SF_48KHZ, WORD_16, {I2S_BPC_16, I2S_BASIC, I2S_64FS}};
    for (const Rate& rate : RATES) {
        query.sampleFreq = rate.freq;
        if ((basic && rate.basic) || EDIDAudioModeSupport(&query))
            return rate.freq;
    }
    return std::nullopt;
}

void ChooseAudio(AudioAsked asked, bool hdmi, OutputRequest& request, std::vector<std::string>& notes)
{
    request.sendAudio = false;
    if (asked == AudioAsked::off)
        return;
    const bool forced = asked != AudioAsked::automatic;
    if (!hdmi) {
        if (forced)
            notes.push_back("audio asked; DVI carries no audio: none");
        return;
    }
    std::optional<SamplingFreq> rate = DeclaredRate();
    if (!rate && !forced)
        return;
    if (!rate)
        notes.push_back("warning: the display declares no L-PCM audio");
    request.sendAudio = true;
    request.audio.inputPort = asked == AudioAsked::spdif ? SPDIF_PORT : I2S_PORT;
    request.audio.formatCode = LPCM_FORMAT;
    request.audio.channelNum = CH_2;
    request.audio.sampleFreq = rate.value_or(SF_48KHZ);
}

}  // namespace

uint32_t TMDSClockKHz(VideoFormat format, ColorDepth depth)
{
    const uint32_t pixelKHz = aVideoParams[format].pixelClock * 10;
    switch (depth) {
    case HDMI_CD_30:
        return pixelKHz * 5 / 4;
    case HDMI_CD_36:
        return pixelKHz * 3 / 2;
    case HDMI_CD_24:
        break;
    }
    return pixelKHz;
}

std::string FormatName(VideoFormat format, PixelAspectRatio aspect)
{
    const FormatPicture& p = FORMAT_PICTURES[format];
    char name[40];
    snprintf(name, sizeof name, "%ux%u%c %uHz [%s]", unsigned{p.width}, unsigned{p.height}, p.scan,
             unsigned{p.rateHz}, aspect == HDMI_PIXEL_RATIO_16_9 ? "16:9" : " 4:3");
    return name;
}

DisplayChoice ChooseOutput(const ServiceRequest& asked)
{
    DisplayChoice choice;
    if (!EDIDRead()) {
        choice.reason = "the display's EDID could not be read";
        return choice;
    }
    const Declared d = ReadDeclared();

    bool hdmi = d.hdmi;
    if (asked.signal == SignalAsked::hdmi) {
        if (!d.hdmi)
            choice.notes.push_back("warning: HDMI asked; the display declares no HDMI VSDB");
        hdmi = true;
    } else if (asked.signal == SignalAsked::dvi) {
        hdmi = false;
    }

    std::optional<Format> format;
    if (asked.vic != 0)
        choice.modeRefused = RefusedVic(d, asked.vic, format);
    if (!format)
        format = ChooseFormat(d, choice.reason);
    if (!format)
        return choice;

    OutputRequest& request = choice.request;
    request.video.mode = hdmi ? HDMI : DVI;
    request.video.resolution = format->format;
    request.video.pixelAspectRatio = format->aspect;
    request.video.colorimetry = HDMI_COLORIMETRY_NO_DATA;
    request.video.colorSpace = ChooseColour(asked.colour, hdmi, choice.notes);
    request.video.colorDepth =
        ChooseDepth(asked.depth, hdmi, request.video.colorSpace, format->format, d, choice.notes);
    choice.fullRange = ChooseFullRange(asked.range, hdmi, request.video.colorSpace, format->format, choice.notes);
    // HDMISetVideoMode's range is the CEA-861 one of the colour space and
    // format; a chosen range is sent after it.
    const bool itFormat = format->format == v640x480p_60Hz;
    if (request.video.colorSpace == HDMI_CS_RGB && choice.fullRange != itFormat)
        request.pixelLimit = choice.fullRange ? HDMI_FULL_RANGE : HDMI_RGB_LIMIT_RANGE;
    ChooseAudio(asked.audio, hdmi, request, choice.notes);

    const FormatPicture& picture = FORMAT_PICTURES[format->format];
    request.fb_width = picture.width;
    request.fb_height = picture.height;
    choice.vic = VicOf(*format);
    choice.fits = true;
    return choice;
}
