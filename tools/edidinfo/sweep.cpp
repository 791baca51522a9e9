#include "sweep.h"

#include <cmath>

#include "app/display_choice.h"
#include "app/hdmi_video_modes.h"
#include "app/mode_detect.h"
#include "app/output_bring_up.h"
#include "declarations.h"
#include "lib/edid/edid_file.h"
#include "lib/edid/edid_records.h"
#include "lib/edid/libedid.h"
#include "lib/hdmi/libhdmi_tables.h"
#include "sim/board.h"
#include "sim/sink_analyser.h"

namespace edidinfo {
namespace {

// A declared timing stands for the mode when its field rate is within this
// share of the mode's: 59.94 Hz declares a 60 Hz mode.
constexpr double kRateTolerance = 0.005;

// The timing the board sends for a mode, from the per-format table the
// library programs the transmitter with.
struct ModeTiming {
    unsigned hActive, vActive;  // vActive: lines of one field
    bool interlaced;
    uint8_t vic;
    double fieldRateHz;
};


ModeTiming TimingOf(VideoFormat format, PixelAspectRatio aspect)
{
    const HDMIVideoParamsItem& row = HDMIVideoParams[static_cast<size_t>(format)];
    const device_video_params& p = row.params;
    // HVLine: H total << 12 | V total; VBlank: blanking lines << 11 | lines of the (first) field.
    const unsigned hTotal = p.HVLine >> 12;
    const unsigned vTotal = p.HVLine & 0xFFF;
    const unsigned fieldLines = p.VBlank & 0x7FF;
    const unsigned fieldBlank = p.VBlank >> 11;
    const double frameRate = row.pixelClock * 1e4 / (static_cast<double>(hTotal) * vTotal);
    return {hTotal - p.HBlank,
            fieldLines - fieldBlank,
            p.interlaced != 0,
            aspect == HDMI_PIXEL_RATIO_16_9 ? p.AVI_VIC_16_9 : p.AVI_VIC,
            p.interlaced ? 2 * frameRate : frameRate};
}

std::string BlockText(unsigned block) { return "block " + std::to_string(block); }

double FieldRateHz(const sim::DetailedTiming& t)
{
    const double total = static_cast<double>(t.h_active + t.h_blank) * (t.v_active + t.v_blank);
    return total == 0 ? 0 : t.pixel_clock_khz * 1000.0 / total;
}

bool SameFormat(unsigned hActive, unsigned vActive, bool interlaced, double fieldRateHz, const ModeTiming& mode)
{
    return hActive == mode.hActive && vActive == mode.vActive && interlaced == mode.interlaced &&
           std::fabs(fieldRateHz - mode.fieldRateHz) <= kRateTolerance * mode.fieldRateHz;
}

bool Declares(const sim::SinkCapabilities& sink, const Declarations& display, const ModeTiming& mode)
{
    for (unsigned vic : sink.vics)
        if (vic == mode.vic)
            return true;
    for (const sim::DetailedTiming& t : sink.dtds)
        if (SameFormat(t.h_active, t.v_active, t.interlaced, FieldRateHz(t), mode))
            return true;
    for (const DeclaredTiming& t : display.timings)
        if (SameFormat(t.hActive, t.vActive, t.interlaced, t.fieldRateHz, mode))
            return true;
    return false;
}

// The checks of the program's choice against what the display declares,
// beyond the link analyser's (which holds the link to the range limits, the
// maximum TMDS clock and the display's video codes and detailed timings):
// the extensions' checksums, and the mode among every timing the display
// lists, its established and standard timings too.
std::vector<Finding> Check(const sim::SinkCapabilities& sink, const Declarations& display, const SweepResult& choice,
                           const std::optional<ModeTiming>& mode)
{
    std::vector<Finding> findings;
    for (const ExtensionNote& e : display.extensions)
        if (!e.checksumGood)
            findings.push_back({e.tag == EDID_TAG_CEA ? kCeaChecksumNote : kExtensionChecksumNote, BlockText(e.block)});
    if (!choice.readable || !mode)
        return findings;
    if (!Declares(sink, display, *mode))
        findings.push_back({"mode not among the display's timings", ""});
    return findings;
}

// As `orvexa3 auto auto`: the quiet decode, HDMI when the sink says so,
// the detected mode, and the output brought up in it.
bool BringUpAsOrvexa3(SweepResult& result, std::optional<ModeTiming>& mode)
{
    OutputRequest request;
    const bool opened = HDMIOpen() == 1;
    EDIDOpen();
    result.readable = EDID_parsing(0) == 1;
    TakeSinkSignalling(&request);
    result.hdmi = request.video.mode == HDMI;
    HDMISetHDMIMode(request.video.mode);
    result.mode = VideoModeDetect();
    result.modeName = ModeName(result.mode);
    TakeMode(result.mode, &request);
    mode = TimingOf(request.video.resolution, request.video.pixelAspectRatio);
    const bool running = opened && StartOutput(request) == 1;
    EDIDClose();
    return running;
}

// As hdmid: one read of the EDID, the service's choice, the output brought
// up in it; a display nothing fits gets no output, and a note saying why.
bool BringUpAsService(SweepResult& result, std::optional<ModeTiming>& mode)
{
    const bool opened = HDMIOpen() == 1;
    EDIDOpen();
    result.readable = EDIDRead() == 1;
    const DisplayChoice choice = ChooseOutput(ServiceRequest{});
    result.mode = -1;
    bool running = false;
    if (choice.fits) {
        const HDMIVideoParameter& video = choice.request.video;
        result.hdmi = video.mode == HDMI;
        result.modeName = FormatName(video.resolution, video.pixelAspectRatio);
        mode = TimingOf(video.resolution, video.pixelAspectRatio);
        running = opened && HDMISetHDMIMode(video.mode) && BringUpOutput(choice.request) == OUTPUT_STARTED;
    } else {
        const HDMIVideoParameter hdmi{HDMI, v640x480p_60Hz, HDMI_CS_RGB, HDMI_CD_24, HDMI_COLORIMETRY_NO_DATA,
                                      HDMI_PIXEL_RATIO_4_3};
        result.hdmi = EDIDHDMIModeSupport(&hdmi) == 1;
        result.modeName = "off";
        if (result.readable)
            result.findings.push_back({"nothing fits, the output stays off", choice.reason});
    }
    EDIDClose();
    return running;
}

}  // namespace

const char* ChoiceName(SweepChoice choice) { return choice == SweepChoice::service ? "service" : "orvexa3 auto auto"; }

std::string ModeName(int32_t mode)
{
    std::string name = gHdmiVideoModeList[static_cast<size_t>(mode)].name;
    return name.substr(name.find_first_not_of(' '));
}

SweepResult SweepEDID(const std::string& path, const sim::BoardConfig& base, std::unique_ptr<sim::Board>& board,
                      SweepChoice choice)
{
    SweepResult result;
    result.path = path;
    sim::BoardConfig config = base;
    try {
        config.edid = edid_file::load_edid_file(path);
    } catch (const edid_file::EdidFileError& error) {
        // The reader's text names the file first.
        const std::string text = error.what();
        const std::string named = path + ": ";
        result.error = text.compare(0, named.size(), named) == 0 ? text.substr(named.size()) : text;
        return result;
    }
    config.wait_delays = false;
    const Declarations display = ReadDeclarations(*config.edid);
    sim::Board& started = sim::Board::boot_again(board, std::move(config));
    const sim::SinkAnalyser& analyser = started.sink_analyser();

    std::optional<ModeTiming> mode;
    const bool running =
        choice == SweepChoice::service ? BringUpAsService(result, mode) : BringUpAsOrvexa3(result, mode);
    const bool off = choice == SweepChoice::service && !mode;

    std::vector<Finding> checks = Check(analyser.sink(), display, result, mode);
    result.findings.insert(result.findings.begin(), checks.begin(), checks.end());
    // What the display receives, as the analyser on the link saw it at the start.
    const std::optional<sim::SinkAnalysis> link = analyser.at_last_start();
    // The service's choice for a display nothing fits sends nothing: noted above.
    if (!off && (!running || !link))
        result.findings.push_back({"The output did not start: the display receives no signal.", "", sim::Severity::error});
    else if (!off)
        for (const sim::Finding& finding : link->findings)
            result.findings.push_back({finding.text, "", finding.severity});
    if (running)
        HDMIStop();
    HDMIClose();
    return result;
}

void to_json(nlohmann::json& out, const Finding& finding)
{
    out = {{"text", finding.text}};
    if (!finding.detail.empty())
        out["detail"] = finding.detail;
    if (finding.severity)
        out["severity"] = sim::severity_text(*finding.severity);
}

void from_json(const nlohmann::json& in, Finding& finding)
{
    finding.text = in.at("text").get<std::string>();
    finding.detail = in.value("detail", "");
    finding.severity.reset();
    if (in.contains("severity"))
        finding.severity = in.at("severity").get<std::string>() == "error" ? sim::Severity::error
                                                                           : sim::Severity::warning;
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
    out["mode_name"] = result.modeName;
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
    result.modeName = in.at("mode_name").get<std::string>();
    result.findings = in.at("findings").get<std::vector<Finding>>();
}

}  // namespace edidinfo
