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
struct BoardConfig;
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

// Whose choice is swept: `orvexa3 auto auto`'s, or the display service's.
enum class SweepChoice { orvexa3, service };

// "orvexa3 auto auto" or "service".
const char* ChoiceName(SweepChoice choice);

// The sweep's notes on extensions whose checksum is wrong.
inline constexpr const char* kCeaChecksumNote = "CEA extension checksum wrong, used";
inline constexpr const char* kExtensionChecksumNote = "extension checksum wrong, left out";

struct SweepResult {
    std::string path;
    std::string error;  // why the EDID was not swept (the file holds none, the EDID path died); empty otherwise
    bool readable = false;
    bool hdmi = false;
    int32_t mode = 0;   // index into the test program's mode list; -1 for the service's choice
    std::string modeName;  // the mode's name; for the service's choice "off" when nothing fits
    std::vector<Finding> findings;
    bool operator==(const SweepResult&) const = default;
};

// The mode list's name of a mode, without the blanks that align it.
std::string ModeName(int32_t mode);

// Boots board (built the first time, rebooted after) as base says with the
// EDID of the file, makes the choice (the program's decisions, or the
// service's), brings the output up as it says and runs the checks, with the
// link analyser's findings at the output's start. What the library prints
// goes to standard output: the caller sends it elsewhere.
SweepResult SweepEDID(const std::string& path, const sim::BoardConfig& base, std::unique_ptr<sim::Board>& board,
                      SweepChoice choice = SweepChoice::orvexa3);

void to_json(nlohmann::json& out, const Finding& finding);
void from_json(const nlohmann::json& in, Finding& finding);
void to_json(nlohmann::json& out, const SweepResult& result);
void from_json(const nlohmann::json& in, SweepResult& result);

}  // namespace edidinfo
