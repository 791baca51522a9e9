// Makes an input of the link harness from a run on the simulated board:
//   link_seed DUMP EDID > INPUT
// DUMP is the board's dump of the run (HDMI_SIM_DUMP), EDID the file of the
// sink it ran with. The registers are as the driver had written them when
// it last started the output (the output enable going on, the moment the
// board's analyser reads the link): its writes in the dump's register
// trace, replayed up to there on the board's registers at reset. The PHY is
// as the run left it: ready, by its own rule, when a write loaded its
// whole image and register 0x28 holds 0x80.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "lib/edid/edid_file.h"
#include "link_input.h"
#include "modules/hdmi/regs-hdmi.h"
#include "sim/phy_bus.h"
#include "sim/register_map.h"

namespace {

uint32_t number(const nlohmann::json& value)
{
    return value.is_string() ? static_cast<uint32_t>(std::stoul(value.get<std::string>(), nullptr, 0))
                             : value.get<uint32_t>();
}

bool output_on(const sim::RegisterSpace& registers)
{
    return (registers.peek(TX_CORE_CONTROL) & TX_CORE_CONTROL_OUTPUT_ENABLE) != 0;
}

// Makes an access of the trace on `registers` if it is a write: true when
// the write started the output.
bool replay(const nlohmann::json& access, sim::RegisterSpace& registers)
{
    if (access.at("op") != "w")
        return false;
    const uint32_t addr = number(access.at("addr"));
    const uint32_t value = number(access.at("value"));
    const bool was_on = output_on(registers);
    if (access.at("width") == 8)
        registers.write8(addr, static_cast<uint8_t>(value));
    else
        registers.write32(addr, value);
    return addr == TX_CORE_CONTROL && !was_on && output_on(registers);
}

// Replays the trace's writes on `registers` up to the one that last started
// the output, and with it; false when none did.
bool replay_to_last_start(const nlohmann::json& trace, sim::RegisterSpace& registers)
{
    std::optional<size_t> last_start;
    sim::RegisterSpace whole_run(sim::soc_registers());
    for (size_t i = 0; i < trace.size(); ++i)
        if (replay(trace[i], whole_run))
            last_start = i;
    if (!last_start)
        return false;
    for (size_t i = 0; i <= *last_start; ++i)
        replay(trace[i], registers);
    return true;
}

sim::PhyState phy_state(const nlohmann::json& phy)
{
    sim::PhyState state;
    const nlohmann::json& registers = phy.at("registers");
    for (size_t i = 0; i < state.registers.size(); ++i)
        state.registers[i] = registers.at(i).get<uint8_t>();
    bool loaded = false;
    for (const nlohmann::json& write : phy.at("writes"))
        loaded = loaded || (write.at("offset") == sim::PhyBus::kFirstRegister &&
                            write.at("length") == sim::PhyBus::kRegisterCount);
    state.ready = loaded && state.registers.back() == sim::PhyBus::kReadyValue;
    return state;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: link_seed DUMP EDID > INPUT\n");
        return 2;
    }
    try {
        std::ifstream file(argv[1]);
        const nlohmann::json dump = nlohmann::json::parse(file);
        sim::RegisterSpace registers(sim::soc_registers());
        if (!replay_to_last_start(dump.at("mmio"), registers)) {
            std::fprintf(stderr, "link_seed: the run never started the output\n");
            return 1;
        }
        const std::vector<uint8_t> edid = edid_file::load_edid_file(argv[2]);
        const std::vector<uint8_t> input = fuzz::LinkInput().make(registers, phy_state(dump.at("phy")), edid);
        std::cout.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
        return std::cout.flush() ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "link_seed: %s\n", error.what());
        return 1;
    }
}
