// Where the simulated board finds the files it is made of: the kestrix
// object it loads and the default sink's EDID. Both are found from where
// libhdmisim itself was loaded, so that one library works in its build tree
// (the build's module, the sources' data/edid/) and installed (the module
// beside the library, the EDID samples in the installed data directory).
#pragma once

#include <string>

namespace sim {

std::string kestrix_module_path();
std::string default_sink_edid_path();

}  // namespace sim
