// What the simulated board is made of, read from the environment
// (HDMI_SIM_EDID, HDMI_SIM_CABLE, HDMI_SIM_FAULTS, HDMI_SIM_LCDC,
// HDMI_SIM_POWER, HDMI_SIM_DUMP, HDMI_SIM_CONTROL) or set directly by tests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

// A board setting that cannot be honoured; the board is not booted.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which operations of each kind fail: kind name -> the Ns (counted from 1).
using FailNth = std::map<std::string, std::set<unsigned long>>;

// The faults a board can inject, each making one platform step fail as the
// real part would. Some take a number ("ddc-fail-block=N"), fail-nth a kind
// and a number ("fail-nth=ddc-transfer:3").
class Faults {
public:
    // Parses a comma-separated list; throws ConfigError for an unknown name,
    // a missing or malformed number, or a number given to a plain fault.
    // Numbers are decimal; a fault's own number may also be 0x hexadecimal.
    static Faults parse(const std::string& list);

    bool has(const std::string& name) const { return active_.count(name) != 0; }
    // The number of a numbered fault, if it is active.
    std::optional<long long> number(const std::string& name) const;

    void set(const std::string& name, std::optional<long long> number = std::nullopt);

    // fail-nth=KIND:N, any number of them, several of one kind included:
    // each Nth operation of KIND fails (operation_faults.h names the kinds).
    const FailNth& fail_nth() const { return fail_nth_; }
    void fail_nth(const std::string& kind, unsigned long n) { fail_nth_[kind].insert(n); }

private:
    std::map<std::string, std::optional<long long>> active_;
    FailNth fail_nth_;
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
    // Commands that drive the board while the program runs (board_control.h); empty: none.
    std::string control_path;
    // false: the driver's delays are counted but not waited for, for a
    // caller that drives the board as fast as it can (a fuzzer).
    bool wait_delays = true;
    // false: the display's analyser does not read the link each time the
    // output starts (its "sink" then shows the link of the moment), for a
    // caller that never looks at the link (a fuzzer of the driver's commands).
    bool analyse_starts = true;
    // false: the driver's register accesses are not traced (the dump's
    // "mmio" is empty), for a caller that never reads them (a fuzzer).
    bool trace_registers = true;

    static BoardConfig from_environment();
};

}  // namespace sim
