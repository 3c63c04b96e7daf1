// Simulated head units for the module: when KESTOVAN_SIMULATED_UNITS names any, they are listed
// and opened beside the real FTDI devices from the moment the browser loads the module. Unset, the
// module sees real devices only.
#include "simulator/EnvironmentUnits.h"

namespace {

struct SimulatedUnitsAtLoad {
    SimulatedUnitsAtLoad() { simulator::registerSimulatedUnitsFromEnvironment(); }
};

const SimulatedUnitsAtLoad registerAtLoad;

}  // namespace
