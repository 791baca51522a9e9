// The display's side of the board's HDMI output, as a protocol analyser on
// the link sees it: what is being sent (read from the registers, the PHY and
// the clock settings, never from the driver's state) and the findings of the
// checks against the standards and the display's EDID. It keeps what was
// sent at every start of the output (the output enable going on), each with
// the display then connected: the board's dump shows them under "starts",
// and the last start to the display now connected under "sink".
#pragma once

#include <memory>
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
    // nothing yet; the starts to earlier displays stay in the run's record.
    // From any thread.
    void change_display(std::span<const uint8_t> edid);

    // What the display declares, as the checks read its EDID: read when
    // first asked, as a board may change displays many times and ask
    // about none of them. Valid until the display changes.
    const SinkCapabilities& sink() const;
    SinkAnalysis now() const;
    // The last start to the display now connected.
    std::optional<SinkAnalysis> at_last_start() const;
    // Every start of the run, in order, each checked against its display.
    std::vector<SinkAnalysis> starts() const;

    // "sink": the analysis at the last start to this display, or of now
    // when it has received none; "starts": every start of the run.
    void dump(nlohmann::json& out) const override;

private:
    // What was sent at one start, to which display; checked when asked
    // for, as the checks cost far more than reading the link.
    struct Start {
        LinkStream link;
        std::shared_ptr<const SinkCapabilities> sink;
    };

    void output_written(uint32_t before, uint32_t after);
    std::shared_ptr<const SinkCapabilities> sink_locked() const;
    std::shared_ptr<const SinkCapabilities> current_sink() const;
    static SinkAnalysis checked(const Start& start);

    Board& board_;
    mutable std::mutex mutex_;  // what follows
    std::vector<uint8_t> edid_;
    mutable std::shared_ptr<const SinkCapabilities> sink_;
    std::vector<Start> starts_;
    bool started_to_this_display_ = false;  // the last of starts_ went to it
};

// The report a person reads: the stream, then the findings ("no findings").
std::string sink_report(const SinkAnalysis& analysis);
nlohmann::json sink_json(const SinkAnalysis& analysis);

}  // namespace sim
