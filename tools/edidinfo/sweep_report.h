// What the sweep prints: a line per EDID and a summary table, or the same as
// JSON lines.
#pragma once

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "sweep.h"

namespace edidinfo {

// "PATH: read, HDMI, 1920x1080P 60Hz [16:9]" and "; TEXT (DETAIL)" for each
// finding ("; error: TEXT", "; warning: TEXT" for one with a severity);
// "PATH: not swept: WHY" for a file that holds no EDID or one the EDID path
// died on.
std::string SweepLine(const SweepResult& result);

// What the summary counts a finding as: the sweep's own by their text, what
// the display receives by severity and sentence with its values as "#"
// ("error: The line rate of # kHz is outside the display's range of # to #
// kHz."), so that one check is one row.
std::string SummaryLabel(const Finding& finding);

// The counts of a sweep: the choice swept, files, read and unreadable EDIDs, HDMI and DVI,
// EDIDs per mode and per finding text.
class SweepSummary {
public:
    explicit SweepSummary(SweepChoice choice = SweepChoice::orvexa3) : choice_(choice) {}
    void add(const SweepResult& result);
    std::string table() const;
    nlohmann::json json() const;

private:
    SweepChoice choice_;
    size_t files_ = 0;
    size_t notSwept_ = 0;
    size_t read_ = 0;
    size_t unreadable_ = 0;
    size_t hdmi_ = 0;
    size_t dvi_ = 0;
    std::map<std::pair<int32_t, std::string>, size_t> modes_;  // by the mode list's order, then by name
    std::map<std::string, size_t> findings_;  // EDIDs with at least one finding of the text (and severity)
};

}  // namespace edidinfo
