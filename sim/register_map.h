// The registers of the SoC's fixed kernel mapping that the board declares:
// every register of regs-hdmi.h, under its name there. A multi-byte image's
// byte n is NAME[n] (an InfoFrame's data bytes counted from 1, as CEA-861
// numbers them); a register of an LCD controller is LCDCn.NAME.
#pragma once

#include <vector>

#include "register_space.h"

namespace sim {

// Every row at reset, without hooks: the models that give registers their
// behaviour add those.
std::vector<RegisterSpace::Row> soc_registers();

}  // namespace sim
