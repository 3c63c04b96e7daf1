#include "simulator/EnvironmentUnits.h"

#include "simulator/SimulatedUnits.h"
#include "simulator/UnitListParser.h"

#include "platform/ftd2xx/SimulatedDeviceRegistry.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>

namespace simulator {

size_t registerSimulatedUnits(const std::string& text) {
    const std::vector<UnitDescription> units = parseSimulatedUnits(text);

    // Two callers at once must not both find a unit missing and both add it. Taken with no other
    // lock held; the device registry's and a new device's locks are taken under it.
    static std::mutex registering;
    std::lock_guard<std::mutex> lock(registering);
    size_t registered = 0;
    for (const UnitDescription& unit : units) {
        if (ftd2xx::SimulatedDeviceRegistry::find(unit.serialNumber)) continue;
        registerSimulatedUnit(unit);
        ++registered;
    }
    return registered;
}

size_t registerSimulatedUnitsFromEnvironment() {
    const char* const text = std::getenv(SIMULATED_UNITS_VARIABLE);
    if (text == nullptr) return 0;
    try {
        return registerSimulatedUnits(text);
    } catch (const std::exception& error) {
        std::cerr << SIMULATED_UNITS_VARIABLE << " ignored: " << error.what() << std::endl;
        return 0;
    }
}

}  // namespace simulator
