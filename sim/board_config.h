// What the simulated board is made of, read from the environment
// (HDMI_SIM_EDID, HDMI_SIM_CABLE, HDMI_SIM_FAULTS, HDMI_SIM_LCDC,
// HDMI_SIM_POWER, HDMI_SIM_DUMP) or set directly by tests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

// A board setting that cannot be honoured; the board is not booted.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The faults a board can inject, each making one platform step fail as the
// real part would. Some take a number ("ddc-fail-block=N").
class Faults {
public:
    // Parses a comma-separated list; throws ConfigError for an unknown name,
    // a missing or malformed number, or a number given to a plain fault.
    static Faults parse(const std::string& list);

    bool has(const std::string& name) const { return active_.count(name) != 0; }
    // The number of a numbered fault, if it is active.
    std::optional<long long> number(const std::string& name) const;

    void set(const std::string& name, std::optional<long long> number = std::nullopt);

private:
    std::map<std::string, std::optional<long long>> active_;
};

struct BoardConfig {
    std::string edid_path;  // empty: the board's default sink
    // The sink's EDID memory itself, in place of any file.
    std::optional<std::vector<uint8_t>> edid;
    bool cable = true;
    Faults faults;
    int lcdc = 0;             // the LCD controller that feeds the transmitter
    bool power_on_boot = true;
    std::string dump_path;    // empty: no dump at exit
    // false: the driver's delays are counted but not waited for, for a
    // caller that drives the board as fast as it can (a fuzzer).
    bool wait_delays = true;

    static BoardConfig from_environment();
};

}  // namespace sim
