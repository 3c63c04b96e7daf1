// Switching simulated head units on from the environment, for the module and the demo. The
// variable's syntax is in UnitListParser.h; for example
//
//   KESTOVAN_SIMULATED_UNITS="gps:SIM00001;orvek1:SIM00002"
//
// lists a GPS unit and a first-generation unit, each with the default rides, beside any real device.
#pragma once

#include <cstddef>
#include <string>

namespace simulator {

constexpr const char* SIMULATED_UNITS_VARIABLE = "KESTOVAN_SIMULATED_UNITS";

// Registers each unit that `text` names and whose serial number the driver does not list as a
// simulated device yet; returns how many it registered. Safe to call again with the same text: a
// second call finds the units there and registers none. Throws std::invalid_argument for text
// parseSimulatedUnits refuses, before registering anything.
size_t registerSimulatedUnits(const std::string& text);

// registerSimulatedUnits with the variable's value. Registers nothing and returns 0 when the
// variable is not set, or when its text is refused: it then writes one line saying why to the
// standard error stream and lets the caller go on with the real devices alone.
size_t registerSimulatedUnitsFromEnvironment();

}  // namespace simulator
