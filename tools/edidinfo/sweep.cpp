#include "sweep.h"

#include <cmath>
#include <cstdio>

#include "app/hdmi_video_modes.h"
#include "app/mode_detect.h"
#include "declarations.h"
#include "lib/edid/edid_records.h"
#include "lib/edid/libedid.h"
#include "lib/hdmi/libhdmi_tables.h"
#include "sim/board.h"
#include "sim/edid_file.h"

namespace edidinfo {
namespace {

// A declared timing stands for the mode when its field rate is within this
// share of the mode's: 59.94 Hz declares a 60 Hz mode.
constexpr double kRateTolerance = 0.005;

// The timing the board sends for a mode, from the per-format table the
// library programs the transmitter with.
struct ModeTiming {
    double pixelClockMHz;
    unsigned hActive, vActive;  // vActive: lines of one field
    bool interlaced;
    uint8_t vic;
    double fieldRateHz;
};


ModeTiming TimingOf(const HdmiVideoModeItem& mode)
{
    const HDMIVideoParamsItem& row = HDMIVideoParams[static_cast<size_t>(mode.resolution)];
    const device_video_params& p = row.params;
    // HVLine: H total << 12 | V total; VBlank: blanking lines << 11 | lines of the (first) field.
    const unsigned hTotal = p.HVLine >> 12;
    const unsigned vTotal = p.HVLine & 0xFFF;
    const unsigned fieldLines = p.VBlank & 0x7FF;
    const unsigned fieldBlank = p.VBlank >> 11;
    const double pixelClockMHz = row.pixelClock / 100.0;
    const double frameRate = pixelClockMHz * 1e6 / (static_cast<double>(hTotal) * vTotal);
    return {pixelClockMHz,
            hTotal - p.HBlank,
            fieldLines - fieldBlank,
            p.interlaced != 0,
            mode.pixelAspectRatio == HDMI_PIXEL_RATIO_16_9 ? p.AVI_VIC_16_9 : p.AVI_VIC,
            p.interlaced ? 2 * frameRate : frameRate};
}

std::string Format(const char* format, double a, double b = 0, double c = 0)
{
    char text[96];
    snprintf(text, sizeof text, format, a, b, c);
    return text;
}

bool Declares(const Declarations& display, const ModeTiming& mode)
{
    if (display.vics.count(mode.vic))
        return true;
    for (const DeclaredTiming& t : display.timings)
        if (t.hActive == mode.hActive && t.vActive == mode.vActive && t.interlaced == mode.interlaced &&
            std::fabs(t.fieldRateHz - mode.fieldRateHz) <= kRateTolerance * mode.fieldRateHz)
            return true;
    return false;
}

// The checks of the program's choice against what the display declares.
std::vector<Finding> Check(const Declarations& display, const SweepResult& choice)
{
    std::vector<Finding> findings;
    for (const CEAExtensionNote& e : display.extensions)
        if (!e.checksumGood)
            findings.push_back({e.tag == EDID_TAG_CEA ? "CEA extension checksum wrong, used"
                                                      : "extension checksum wrong, left out",
                                Format("block %.0f", e.block)});
    if (!choice.readable)
        return findings;

    const ModeTiming mode = TimingOf(gHdmiVideoModeList[static_cast<size_t>(choice.mode)]);
    if (display.range) {
        const RangeLimits& r = *display.range;
        if (r.maxPixelClockMHz != 0 && mode.pixelClockMHz > r.maxPixelClockMHz)
            findings.push_back({"pixel clock above the range limit",
                                Format("%.2f MHz > %.0f MHz", mode.pixelClockMHz, r.maxPixelClockMHz)});
        if (mode.fieldRateHz < r.vMinHz || mode.fieldRateHz > r.vMaxHz)
            findings.push_back({"field rate outside the vertical range",
                                Format("%.2f Hz, range %.0f-%.0f Hz", mode.fieldRateHz, r.vMinHz, r.vMaxHz)});
    }
    if (display.maxTMDSClockMHz != 0 && mode.pixelClockMHz > display.maxTMDSClockMHz)
        findings.push_back({"pixel clock above the maximum TMDS clock",
                            Format("%.2f MHz > %.0f MHz", mode.pixelClockMHz, display.maxTMDSClockMHz)});
    if (!Declares(display, mode))
        findings.push_back({"mode not among the display's timings", ""});
    return findings;
}

}  // namespace

std::string ModeName(int32_t mode)
{
    std::string name = gHdmiVideoModeList[static_cast<size_t>(mode)].name;
    return name.substr(name.find_first_not_of(' '));
}

SweepResult SweepEDID(const std::string& path, std::unique_ptr<sim::Board>& board)
{
    SweepResult result;
    result.path = path;
    sim::BoardConfig config;
    try {
        config.edid = sim::load_edid_file(path);
    } catch (const sim::ConfigError& error) {
        // The board's text names the file first.
        const std::string text = error.what();
        const std::string named = path + ": ";
        result.error = text.compare(0, named.size(), named) == 0 ? text.substr(named.size()) : text;
        return result;
    }
    config.wait_delays = false;
    config.power_on_boot = false;  // the EDID path needs the DDC bus alone
    const Declarations display = ReadDeclarations(*config.edid);
    sim::Board::boot_again(board, std::move(config));
    // As `orvexa3 auto auto`: the quiet decode, HDMI when the sink says so, the detected mode.
    EDIDOpen();
    result.readable = EDID_parsing(0) == 1;
    HDMIVideoParameter video{};
    video.mode = HDMI;
    result.hdmi = EDIDHDMIModeSupport(&video) == 1;
    result.mode = VideoModeDetect();
    EDIDClose();
    result.findings = Check(display, result);
    return result;
}

void to_json(nlohmann::json& out, const Finding& finding)
{
    out = {{"text", finding.text}};
    if (!finding.detail.empty())
        out["detail"] = finding.detail;
}

void from_json(const nlohmann::json& in, Finding& finding)
{
    finding.text = in.at("text").get<std::string>();
    finding.detail = in.value("detail", "");
}

void to_json(nlohmann::json& out, const SweepResult& result)
{
    out = {{"path", result.path}};
    if (!result.error.empty()) {
        out["error"] = result.error;
        return;
    }
    out["readable"] = result.readable;
    out["hdmi"] = result.hdmi;
    out["mode"] = result.mode;
    out["mode_name"] = ModeName(result.mode);
    out["findings"] = result.findings;
}

void from_json(const nlohmann::json& in, SweepResult& result)
{
    result.path = in.at("path").get<std::string>();
    result.error = in.value("error", "");
    if (!result.error.empty())
        return;
    result.readable = in.at("readable").get<bool>();
    result.hdmi = in.at("hdmi").get<bool>();
    result.mode = in.at("mode").get<int32_t>();
    result.findings = in.at("findings").get<std::vector<Finding>>();
}

}  // namespace edidinfo
