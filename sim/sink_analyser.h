// The display's side of the board's HDMI output, as a protocol analyser on
// the link sees it: what is being sent (read from the registers, the PHY and
// the clock settings, never from the driver's state) and the findings of the
// checks against the standards and the display's EDID. It keeps the analysis
// made when the output last started (the output enable going on), which the
// board's dump shows under "sink".
#pragma once

#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "board.h"
#include "link_checks.h"
#include "link_stream.h"
#include "sink_capabilities.h"

namespace sim {

struct SinkAnalysis {
    LinkStream link;
    std::vector<Finding> findings;
};

class SinkAnalyser : public DumpSection {
public:
    // Watches the board's output enable from now on; edid is the display's.
    SinkAnalyser(Board& board, std::span<const uint8_t> edid);

    // Another display on the link, with this EDID, that has received
    // nothing yet.
    void change_display(std::span<const uint8_t> edid);

    // What the display declares, as the checks read its EDID: read when
    // first asked, as a board may change displays many times and ask
    // about none of them. Valid until the display changes.
    const SinkCapabilities& sink() const;
    SinkAnalysis now() const;
    std::optional<SinkAnalysis> at_last_start() const;

    // "sink": the analysis at the last start, or of now when the output never started.
    void dump(nlohmann::json& out) const override;

private:
    void output_written(uint32_t before, uint32_t after);

    Board& board_;
    mutable std::mutex mutex_;  // what follows
    std::vector<uint8_t> edid_;
    mutable std::optional<SinkCapabilities> sink_;
    // What was sent at the last start; checked when asked for, as the
    // checks cost far more than reading the link.
    std::optional<LinkStream> last_start_;
};

// The report a person reads: the stream, then the findings ("no findings").
std::string sink_report(const SinkAnalysis& analysis);
nlohmann::json sink_json(const SinkAnalysis& analysis);

}  // namespace sim
