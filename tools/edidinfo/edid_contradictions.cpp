#include "edid_contradictions.h"

#include <algorithm>

#include "sim/cea861_timings.h"
#include "sim/link_checks.h"
#include "sim/sink_capabilities.h"

namespace edidinfo {
namespace {

// The format as a DVI link sends it: its timing alone, which the analyser
// matches to the formats of that timing and to how the display lists them.
sim::LinkStream Sending(const sim::Cea861Timing& format)
{
    sim::LinkStream link;
    link.signal = sim::Signal::dvi;
    link.no_signal = sim::NoSignal::none;
    link.cable = link.powered = link.output_enabled = link.lcdc_running = true;
    link.clock = {true, 0, 0, true, true, format.pixel_clock_khz, 24};
    sim::LinkTiming& t = link.timing;
    t.h_active = format.h_active;
    t.h_front = format.h_front;
    t.h_sync = format.h_sync;
    t.h_back = format.h_back;
    t.v_active = format.v_active;
    t.v_front = format.v_front;
    t.v_sync = format.v_sync;
    t.v_back = format.v_back;
    t.interlaced = format.interlaced;
    t.h_sync_positive = format.h_sync_positive;
    t.v_sync_positive = format.v_sync_positive;
    t.pixel_clock_khz = format.pixel_clock_khz;
    // An interlaced frame: two fields' blanking, the second field a line longer.
    t.v_total = format.v_active + (format.interlaced ? 2 * format.v_blank() + 1 : format.v_blank());
    t.programmed = true;
    link.tmds_clock_khz = format.pixel_clock_khz;
    link.deep_colour_bits = 24;
    return link;
}

}  // namespace

std::vector<std::string> SelfContradictions(const std::vector<uint8_t>& edid)
{
    const sim::SinkCapabilities sink = sim::read_sink_capabilities(edid);
    std::vector<std::string> found;
    if (!sink.range_limits)
        return found;
    for (unsigned vic = 1; const sim::Cea861Timing* format = sim::cea861_timing(vic); ++vic)
        for (const sim::Finding& finding : sim::check_link(Sending(*format), sink))
            if (finding.text.starts_with(sim::kContradictsItself) &&
                std::find(found.begin(), found.end(), finding.text) == found.end())
                found.push_back(finding.text);
    return found;
}

}  // namespace edidinfo
