// The compatibility sweep of one EDID: what `orvexa3 auto auto` decides for
// the display (read or not, HDMI or DVI, the detected mode) and what the
// checks of that choice against the display's own declarations found.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sim/link_checks.h"

namespace sim {
class Board;
}

namespace edidinfo {

// One thing a check found. Findings of the same check share their text, so
// that a summary can count them; the detail is this display's. What is
// wrong with what the display receives carries a severity: the link
// analyser's findings at the output's start, an output that did not start.
// The sweep's checks of the choice against the EDID carry none.
struct Finding {
    std::string text;
    std::string detail;
    std::optional<sim::Severity> severity = std::nullopt;
    bool operator==(const Finding&) const = default;
};

struct SweepResult {
    std::string path;
    std::string error;  // why the EDID was not swept (the file holds none, the EDID path died); empty otherwise
    bool readable = false;
    bool hdmi = false;
    int32_t mode = 0;   // index into the test program's mode list
    std::vector<Finding> findings;
    bool operator==(const SweepResult&) const = default;
};

// The mode list's name of a mode, without the blanks that align it.
std::string ModeName(int32_t mode);

// Boots board (built the first time, rebooted after) with the EDID of the
// file, runs the program's decisions, brings the output up as they say and
// runs the checks, with the link analyser's findings at the output's start.
// What the library prints goes to standard output: the caller sends it
// elsewhere.
SweepResult SweepEDID(const std::string& path, std::unique_ptr<sim::Board>& board);

void to_json(nlohmann::json& out, const Finding& finding);
void from_json(const nlohmann::json& in, Finding& finding);
void to_json(nlohmann::json& out, const SweepResult& result);
void from_json(const nlohmann::json& in, SweepResult& result);

}  // namespace edidinfo
