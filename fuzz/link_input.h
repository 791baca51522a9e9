// The input of the link harness, in three parts at fixed places, so that a
// mutation of one field leaves every other where it was:
//   1. the registers the link analysis reads (the transmitter's, the LCD
//      controllers' and their pixel clocks'), in the order of the table in
//      link_input.cpp, each in its width's bytes, least significant first;
//   2. the PHY: a byte whose bit 0 is its ready status; a byte naming the
//      image of its programming table it holds (row * 3 + column), or, from
//      48 up, none of them; then its 40 registers, which count only then;
//   3. the sink's EDID: the rest of the input, as it stands.
// An input that ends early has zeros for what it lacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/link_stream.h"
#include "sim/register_space.h"

namespace fuzz {

class LinkInput {
public:
    // The registers' widths as the board's register map declares them.
    LinkInput();

    // Stores the input's register values in `registers` (a space with the
    // board's rows) and answers its PHY and its EDID.
    void load(std::span<const uint8_t> input, sim::RegisterSpace& registers, sim::PhyState& phy,
              std::vector<uint8_t>& edid) const;
    // The input that loads the registers as they are stored in `registers`,
    // the PHY and the EDID.
    std::vector<uint8_t> make(const sim::RegisterSpace& registers, const sim::PhyState& phy,
                              std::span<const uint8_t> edid) const;

private:
    struct Register {
        uint32_t addr;
        unsigned bytes;
    };
    std::vector<Register> registers_;
};

}  // namespace fuzz
