/*
 * Turns the text of environment variables into a BoardConfig, refusing with ConfigError what it
 * cannot honour rather than falling back to a default. BoardConfig::from_environment reads the
 * settings one by one and hands the fault list to Faults::parse, which cuts it at commas and
 * checks names against the tables below. Numbers pass through parse_number, so they share one
 * syntax and one range. Faults with an Nth operation go to a map of their own; the others land in
 * active_, with or without a number.
 */
#include "board_config.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>

#include "operation_faults.h"

namespace sim {
namespace {

const std::set<std::string> kPlainFaults = {
    "hdmi-missing",  "hpd-missing",     "ddc-missing",     "i2c3-missing",
    "fb-missing",    "hdmi-close-fail", "ddc-segment-nak", "phy-never-ready",
    "fb-refuse",     "lcdc-stuck-busy", "irq-busy",        "misc-busy",
};

// Names that must come with "=N". A name in neither table, other than fail-nth, is refused, so a
// misspelt fault cannot pass unnoticed.
const std::set<std::string> kNumberedFaults = {
    "ddc-fail-block",
    "hdmi-refuse",  // the /dev/hdmi command of that number is refused with EFAULT
    "phy-short-write",
};

// A number as people write one: decimal (a leading zero is no octal), or
// hexadecimal after 0x where hex is allowed; nothing else, no sign, no blank.
long long parse_number(const std::string& fault, const std::string& text, bool hex_allowed)
{
    if (text.empty())
        throw ConfigError("fault '" + fault + "' needs a number");
    // "0x" alone is too short to count as hexadecimal; it is then read as decimal and refused for
    // its 'x'.
    const bool hex = hex_allowed && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    const auto is_digit = [hex](char c) {
        return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : c >= '0' && c <= '9';
    };
    // Past ten digits the value is out of range whatever they are.
    constexpr size_t kMaxDigits = 10;
    // The length limit also keeps std::stoll from overflowing, as ten hexadecimal digits are 40
    // bits. Leading zeros count towards it: eleven digits are refused even if the value is small.
    if (digits.empty() || digits.size() > kMaxDigits || !std::all_of(digits.begin(), digits.end(), is_digit))
        throw ConfigError("fault '" + fault + "': '" + text + "' is not a " +
                          (hex_allowed ? "decimal or 0x hexadecimal number" : "decimal number") + " from 0 to " +
                          (hex_allowed ? "0xFFFFFFFF" : "4294967295"));
    // The base is given, not detected, so "010" is 10 and "0x10" is 16.
    long long value = std::stoll(digits, nullptr, hex ? 16 : 10);
    // Ten digits can still be too many: 4294967296 gets this far and is refused here.
    if (value > 0xFFFFFFFFll)
        throw ConfigError("fault '" + fault + "': '" + text + "' is more than 4294967295");
    return value;
}

std::string operation_list()
{
    std::string list;
    for (std::string_view name : kOperationNames)
        list += (list.empty() ? "" : ", ") + std::string(name);
    return list;
}

// An unset variable and an empty one both give "", as a std::string cannot be built from null.
std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

Faults Faults::parse(const std::string& list)
{
    Faults faults;
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        // Empty items are skipped, so an empty list gives no faults and a doubled or trailing
        // comma does no harm.
        if (item.empty())
            continue;
        auto eq = item.find('=');
        // Without '=', eq is npos and the name is the whole item.
        std::string name = item.substr(0, eq);
        if (name == "fail-nth") {
            // For "fail-nth=ddc-transfer:3" value is "ddc-transfer:3", kind "ddc-transfer" and n
            // 3.
            std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
            auto colon = value.find(':');
            std::string kind = value.substr(0, colon);
            if (colon == std::string::npos || !operation_named(kind))
                throw ConfigError("fault 'fail-nth' needs a kind and a number: fail-nth=KIND:N, KIND one of " +
                                  operation_list());
            // Operations are counted, so counts are decimal.
            long long n = parse_number(name, value.substr(colon + 1), false);
            if (n < 1)
                throw ConfigError("fault 'fail-nth': operations are counted from 1");
            // Kinds and numbers add up over the list; repeating the same pair changes nothing.
            faults.fail_nth(kind, static_cast<unsigned long>(n));
        } else if (kNumberedFaults.count(name)) {
            if (eq == std::string::npos)
                throw ConfigError("fault '" + name + "' needs a number: " + name + "=N");
            // A numbered fault given twice keeps its last number, since set() overwrites.
            faults.set(name, parse_number(name, item.substr(eq + 1), true));
        } else if (kPlainFaults.count(name)) {
            if (eq != std::string::npos)
                throw ConfigError("fault '" + name + "' takes no number");
            faults.set(name);
        } else {
            throw ConfigError("unknown fault '" + name + "'");
        }
    }
    return faults;
}

// Answers nullopt for an inactive fault and also for an active one set without a number; has()
// tells the two apart.
std::optional<long long> Faults::number(const std::string& name) const
{
    auto it = active_.find(name);
    if (it == active_.end())
        return std::nullopt;
    return it->second;
}

void Faults::set(const std::string& name, std::optional<long long> number) { active_[name] = number; }

BoardConfig BoardConfig::from_environment()
{
    BoardConfig config;
    config.edid_path = env("HDMI_SIM_EDID");

    std::string cable = env("HDMI_SIM_CABLE");
    if (cable == "0")
        config.cable = false;
    else if (cable.empty() || cable == "1")
        config.cable = true;
    else
        throw ConfigError("HDMI_SIM_CABLE must be 0 or 1, not '" + cable + "'");

    config.faults = Faults::parse(env("HDMI_SIM_FAULTS"));

    std::string lcdc = env("HDMI_SIM_LCDC");
    if (lcdc == "1")
        config.lcdc = 1;
    else if (lcdc.empty() || lcdc == "0")
        config.lcdc = 0;
    else
        throw ConfigError("HDMI_SIM_LCDC must be 0 or 1, not '" + lcdc + "'");

    std::string power = env("HDMI_SIM_POWER");
    if (power == "off")
        config.power_on_boot = false;
    else if (power.empty() || power == "on")
        config.power_on_boot = true;
    else
        throw ConfigError("HDMI_SIM_POWER must be on or off, not '" + power + "'");

    config.dump_path = env("HDMI_SIM_DUMP");
    config.control_path = env("HDMI_SIM_CONTROL");
    return config;
}

}  // namespace sim
