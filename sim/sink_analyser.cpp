/*
 * Turns the state of the simulated HDMI output into text and JSON reports, and keeps a record of
 * output starts. A watched register write leads to output_written, which stores the link as read
 * at that moment together with a shared pointer to the capabilities of the display then set. The
 * queries copy those records under mutex_ and run check_link after releasing it, so findings are
 * worked out afresh on each request. The display's EDID is parsed on first need and shared by the
 * starts that follow, until change_display drops it. The free functions at the end format a
 * finished analysis and touch no shared state.
 */
#include "sink_analyser.h"

#include <sstream>

#include "hotplug_line.h"
#include "link_text.h"
#include "modules/hdmi/regs-hdmi.h"
#include "phy_bus.h"

namespace sim {
namespace {

// The link as the board sends it now.
LinkStream link_now(Board& board)
{
    // Neither caller holds mutex_ while this reads the board, so the board's models are never
    // entered under the analyser's lock.
    PhyBus& phy = board.phy_bus();
    return read_link(board.registers(), PhyState{phy.ready(), phy.registers()}, board.hotplug().cable());
}

std::string on_off(bool on) { return on ? "on" : "off"; }

// The text is built by the caller even when value is 0 and it goes unused, so the formatters
// passed here also run on 0.
std::string or_stream(unsigned value, const std::string& text) { return value ? text : "refer to stream"; }

// Fields per second for an interlaced timing, frames per second for a progressive one; 0 stands
// for a rate that cannot be worked out.
double field_rate_hz(const LinkTiming& t)
{
    // Each of these is a divisor or makes the rate meaningless at zero; write_timing takes the 0
    // as "leave the rate out".
    if (t.pixel_clock_khz == 0 || t.h_total() == 0 || t.v_total == 0)
        return 0;
    // The totals cover a whole frame, hence the doubling for two fields: 74250 kHz over 2200 x
    // 1125 gives 30 frames, so 60 Hz interlaced. The factor 1000.0 also moves the division into
    // floating point, which keeps rates such as 59.94.
    return t.pixel_clock_khz * 1000.0 / (t.h_total() * t.v_total) * (t.interlaced ? 2 : 1);
}

// The programmed timing, its clocks and colour depth, porches and syncs.
void write_timing(std::ostream& out, const LinkStream& link)
{
    const LinkTiming& t = link.timing;
    out << "timing    " << t.h_active << 'x' << t.v_active << (t.interlaced ? 'i' : 'p');
    if (double rate = field_rate_hz(t))
        out << " at " << decimal_text(rate, 2) << " Hz";
    // A zero clock or depth means the value could not be determined, and is printed as unknown
    // rather than as 0.
    out << ", pixel clock " << (t.pixel_clock_khz ? mhz_text(t.pixel_clock_khz) : "unknown") << ", TMDS "
        << (link.tmds_clock_khz ? mhz_text(link.tmds_clock_khz) : "unknown") << ", "
        << (link.deep_colour_bits ? std::to_string(link.deep_colour_bits) + "-bit" : "unknown") << " colour\n";
    out << "          H active " << t.h_active << ", front " << t.h_front << ", sync " << t.h_sync << ", back "
        << t.h_back << ", sync " << polarity_text(t.h_sync_positive) << '\n';
    out << "          V active " << t.v_active << ", front " << t.v_front << ", sync " << t.v_sync << ", back "
        << t.v_back << ", sync " << polarity_text(t.v_sync_positive) << ", pixel repetition "
        << t.pixel_repetition << '\n';
    if (t.interlaced)
        out << "          field 2 V front " << t.field2_v_front << ", sync " << t.field2_v_sync << ", back "
            << t.field2_v_back << ", sync " << t.field2_sync_offset << " pixels into its line\n";
}

void write_stream(std::ostream& out, const LinkStream& link)
{
    out << "signal    " << signal_text(link.signal);
    // The reason is printed only with the signal off, as sink_json does with its "no_signal" key.
    if (link.signal == Signal::off)
        out << " (" << no_signal_text(link.no_signal) << ')';
    out << ": output " << on_off(link.output_enabled) << ", audio "
        << on_off(link.audio.on) << ", blue screen " << on_off(link.blue_screen) << ", AV mute "
        << on_off(link.av_mute) << '\n';
    if (link.timing.programmed)
        write_timing(out, link);
    else
        out << "timing    not programmed, pixel clock "
            << (link.timing.pixel_clock_khz ? mhz_text(link.timing.pixel_clock_khz) : "unknown") << '\n';
    out << "video     LCD controller " << link.lcdc << (link.lcdc_running ? " running" : " stopped") << ", "
        << (link.lcdc_ycbcr ? "YCbCr" : "RGB") << " out, PHY " << (link.clock.phy_ready ? "ready" : "not ready")
        << '\n';

    const AviInfoFrame& avi = link.avi;
    out << "AVI       ";
    if (avi.sent)
        out << "VIC " << avi.vic << ", " << colour_space_text(avi.colour_space) << ", "
            << aspect_text(avi.picture_aspect) << ", active format "
            << (avi.active_format ? std::to_string(avi.active_format) : "none") << ", colorimetry "
            << colorimetry_text(avi.colorimetry) << ", quantisation " << quantisation_text(avi.quantisation)
            << ", repetition "
            << avi.repetition << ", checksum " << hex_text(avi.checksum) << (avi.checksum_ok ? " ok" : " wrong")
            << '\n';
    else
        out << "not sent\n";

    const AudioStream& audio = link.audio;
    // Both tables are indexed by the enumerator's value, so their order must follow the enums, and
    // a new enumerator needs its text here.
    constexpr const char* kPackets[] = {"audio sample", "one bit audio", "HBR", "DST"};
    constexpr const char* kInputs[] = {"no", "I2S", "S/PDIF", "DSD"};
    out << "audio     " << kInputs[static_cast<int>(audio.input)] << " input, "
        << kPackets[static_cast<int>(audio.packet_type)] << " packets, "
        << (audio.channels ? std::to_string(audio.channels) : "?") << " channels, "
        << (audio.sample_rate_hz ? rate_text(audio.sample_rate_hz) : "rate from the stream") << ", ACR "
        << (audio.clock_regeneration ? "N " + std::to_string(audio.acr_n) : std::string("off")) << '\n';
    const AudioInfoFrame& aui = audio.infoframe;
    out << "AUI       ";
    if (aui.sent)
        out << "coding " << audio_format_text(aui.coding_type) << ", channels "
            << or_stream(aui.channels, std::to_string(aui.channels)) << ", rate "
            << or_stream(aui.sample_rate_hz, rate_text(aui.sample_rate_hz)) << ", size "
            << or_stream(aui.sample_size_bits, std::to_string(aui.sample_size_bits) + " bits") << ", speakers "
            << hex_text(static_cast<uint8_t>(aui.speaker_allocation)) << ", level shift " << aui.level_shift
            << " dB, checksum " << hex_text(aui.checksum) << (aui.checksum_ok ? " ok" : " wrong") << '\n';
    else
        out << "not sent\n";
    const ChannelStatus& cs = audio.channel_status;
    out << "IEC 60958 ";
    if (cs.from_registers)
        out << (cs.linear_pcm ? "L-PCM" : "not L-PCM") << ", "
            << (cs.sample_rate_hz ? rate_text(cs.sample_rate_hz) : "rate not indicated") << ", "
            << (cs.word_length_bits ? std::to_string(cs.word_length_bits) + " bits" : "length not indicated")
            << ", channel " << cs.channel_number << '\n';
    else
        out << "from the stream\n";
    const GeneralControlPacket& gcp = link.gcp;
    out << "GCP       ";
    // Set_AVMUTE is tested first, so it is the one reported if both flags are set.
    if (gcp.sent)
        out << (gcp.set_avmute ? "Set_AVMUTE" : gcp.clear_avmute ? "Clear_AVMUTE" : "no AV mute change")
            << ", colour depth "
            << (gcp_colour_depth_bits(gcp.colour_depth_code)
                    ? std::to_string(gcp_colour_depth_bits(gcp.colour_depth_code)) + " bits"
                    : "not indicated")
            << '\n';
    else
        out << "not sent\n";
}

}  // namespace

// The EDID bytes are copied, so the caller's buffer need only last for the call.
SinkAnalyser::SinkAnalyser(Board& board, std::span<const uint8_t> edid)
    : board_(board), edid_(edid.begin(), edid.end())
{
    // Registered in the body, when all members are initialised, as a write may call back from here
    // on. The callback holds this, so the analyser must stay alive for as long as the register can
    // be written.
    board_.registers().watch_writes(TX_CORE_CONTROL,
                                    [this](uint32_t before, uint32_t after) { output_written(before, after); });
}

void SinkAnalyser::change_display(std::span<const uint8_t> edid)
{
    std::lock_guard lock(mutex_);
    edid_.assign(edid.begin(), edid.end());
    // Drops only this share: starts already recorded hold their own pointer and are still checked
    // against the display they went to.
    sink_.reset();
    // starts_ is kept, so this flag is what stops at_last_start from giving the new display a
    // start sent to the old one.
    started_to_this_display_ = false;
}

std::shared_ptr<const SinkCapabilities> SinkAnalyser::sink_locked() const
{
    // The caller must hold mutex_, which guards both edid_ and this cache. The mutex is not
    // recursive, so code already under the lock has to call this and not current_sink.
    if (!sink_)
        sink_ = std::make_shared<const SinkCapabilities>(read_sink_capabilities(edid_));
    return sink_;
}

std::shared_ptr<const SinkCapabilities> SinkAnalyser::current_sink() const
{
    std::lock_guard lock(mutex_);
    return sink_locked();
}

// The temporary pointer ends with this statement; the reference stays good because sink_ keeps a
// share until change_display resets it.
const SinkCapabilities& SinkAnalyser::sink() const { return *current_sink(); }

void SinkAnalyser::output_written(uint32_t before, uint32_t after)
{
    // Only the enable bit going from clear to set counts as a start; rewriting the register with
    // the bit already set adds nothing. With analyse_starts off no start is recorded, so dump
    // falls back to the present link.
    if ((before & TX_CORE_CONTROL_OUTPUT_ENABLE) || !(after & TX_CORE_CONTROL_OUTPUT_ENABLE) ||
        !board_.config().analyse_starts)
        return;
    // Read before the lock is taken, so that queries on other threads do not wait for it.
    LinkStream link = link_now(board_);
    std::lock_guard lock(mutex_);
    // The record and the flag change under one lock, so a set flag implies that starts_ is not
    // empty and that its last entry belongs to the present display.
    starts_.push_back({std::move(link), sink_locked()});
    started_to_this_display_ = true;
}

SinkAnalysis SinkAnalyser::checked(const Start& start)
{
    return SinkAnalysis{start.link, check_link(start.link, *start.sink)};
}

SinkAnalysis SinkAnalyser::now() const { return checked({link_now(board_), current_sink()}); }

std::optional<SinkAnalysis> SinkAnalyser::at_last_start() const
{
    std::optional<Start> last;
    {
        // The lock covers only the copy; the checks run after it, so a new start is not held up by
        // them. back() is valid here because the flag is set only after a push.
        std::lock_guard lock(mutex_);
        if (started_to_this_display_)
            last = starts_.back();
    }
    if (!last)
        return std::nullopt;
    return checked(*last);
}

std::vector<SinkAnalysis> SinkAnalyser::starts() const
{
    std::vector<Start> starts;
    {
        std::lock_guard lock(mutex_);
        starts = starts_;
    }
    std::vector<SinkAnalysis> analyses;
    for (const Start& start : starts)
        analyses.push_back(checked(start));
    return analyses;
}

void SinkAnalyser::dump(nlohmann::json& out) const
{
    // This call and starts() each take the lock and run the checks for themselves, so the last
    // start is analysed twice in one dump.
    std::optional<SinkAnalysis> started = at_last_start();
    out["sink"] = sink_json(started ? *started : now());
    nlohmann::json starts = nlohmann::json::array();
    // The local array hides the method of the same name, hence this->.
    for (const SinkAnalysis& start : this->starts())
        starts.push_back(sink_json(start));
    out["starts"] = starts;
}

std::string sink_report(const SinkAnalysis& analysis)
{
    std::ostringstream out;
    write_stream(out, analysis.link);
    if (analysis.findings.empty())
        out << "no findings\n";
    for (const Finding& finding : analysis.findings)
        out << severity_text(finding.severity) << ": " << finding.text << '\n';
    return out.str();
}

nlohmann::json sink_json(const SinkAnalysis& analysis)
{
    const LinkStream& link = analysis.link;
    const LinkTiming& t = link.timing;
    // Made an array explicitly, so that an analysis without findings gives [] and not null.
    nlohmann::json findings = nlohmann::json::array();
    for (const Finding& finding : analysis.findings)
        findings.push_back({{"severity", severity_text(finding.severity)}, {"text", finding.text}});
    // Nested pairs whose first element is a string become JSON objects, so each entry must keep
    // its key first.
    nlohmann::json out = {
        {"signal", signal_text(link.signal)},
        {"timing",
         {{"h_active", t.h_active},
          {"h_front", t.h_front},
          {"h_sync", t.h_sync},
          {"h_back", t.h_back},
          {"v_active", t.v_active},
          {"v_front", t.v_front},
          {"v_sync", t.v_sync},
          {"v_back", t.v_back},
          {"interlaced", t.interlaced},
          {"h_sync_positive", t.h_sync_positive},
          {"v_sync_positive", t.v_sync_positive},
          {"pixel_repetition", t.pixel_repetition},
          {"pixel_clock_khz", t.pixel_clock_khz},
          {"programmed", t.programmed}}},
        {"avi",
         {{"vic", link.avi.vic},
          {"colour_space", colour_space_text(link.avi.colour_space)},
          {"picture_aspect", aspect_text(link.avi.picture_aspect)},
          {"quantisation", quantisation_text(link.avi.quantisation)},
          {"checksum_ok", link.avi.checksum_ok}}},
        {"audio",
         {{"on", link.audio.on},
          {"acr_n", link.audio.acr_n},
          {"sample_rate_hz", link.audio.sample_rate_hz},
          {"channels", link.audio.channels},
          {"checksum_ok", link.audio.infoframe.checksum_ok}}},
        {"findings", findings},
    };
    // The key is absent whenever there is a signal, so readers must not expect it.
    if (link.signal == Signal::off)
        out["no_signal"] = no_signal_text(link.no_signal);
    return out;
}

}  // namespace sim
