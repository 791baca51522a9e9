// The sink analyser's link checks under a fuzzer: the input is a register
// state of the transmitter, the LCD controllers and their pixel clocks, the
// PHY's state and the sink's EDID (laid out as link_input.h says), stored
// straight into a register space with the board's rows, as no driver would
// leave it. The link is read from it and checked against what the EDID
// declares, findings and their texts included, as the board's analyser does
// at every start of the output.
//
// Every input pokes the same registers, and nothing else changes the space:
// what an input finds there is its own values over the registers' reset
// values, whatever ran before it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link_input.h"
#include "sim/link_checks.h"
#include "sim/register_map.h"
#include "sim/sink_capabilities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fuzz::LinkInput format;
    static sim::RegisterSpace registers(sim::soc_registers());

    sim::PhyState phy;
    std::vector<uint8_t> edid;
    format.load({data, size}, registers, phy, edid);
    sim::check_link(sim::read_link(registers, phy, true), sim::read_sink_capabilities(edid));
    return 0;
}
