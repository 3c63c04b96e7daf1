// Making simulated head units and putting them where the driver lists them.
//
//   UnitDescription unit;
//   unit.model = HeadUnitModel::OrvekGps;
//   unit.serialNumber = "SIM00001";
//   unit.faults.silent = {RequestRange{2, 3}};
//   SimulatedUnitRegistration registration(unit);   // listed and openable until it goes
//
// A unit with the rides left unset carries the model's default rides (DefaultRides.h).
#pragma once

#include "simulator/FaultPlan.h"
#include "simulator/HeadUnit.h"
#include "simulator/HeadUnitModel.h"
#include "simulator/LinePace.h"
#include "simulator/RideDescription.h"
#include "simulator/UnitSettings.h"

#include "platform/ftd2xx/SimulatedDevice.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace simulator {

struct UnitDescription {
    HeadUnitModel model = HeadUnitModel::OrvekGps;
    std::string serialNumber;                           // the USB serial number, 1 to 15 characters
    std::optional<std::vector<RideDescription>> rides;  // none: the default rides
    FaultPlan faults;
    LinePace pace = serialLinePace();
    std::optional<UnitSettings> settings;  // none: defaultUnitSettings
};

struct SimulatedUnit {
    std::shared_ptr<ftd2xx::SimulatedDevice> device;  // what the driver lists and opens
    std::shared_ptr<HeadUnit> headUnit;               // the unit answering on it
};

// The USB description the driver lists for a simulated unit of `model`.
std::string simulatedUnitDescription(HeadUnitModel model);

// Throws std::invalid_argument for a serial number that is empty or longer than 15 characters and
// for rides the model cannot store.
SimulatedUnit makeSimulatedUnit(const UnitDescription& description);

// makeSimulatedUnit, then listed by the driver (replacing a simulated device of the same serial
// number) until removed from ftd2xx::SimulatedDeviceRegistry.
SimulatedUnit registerSimulatedUnit(const UnitDescription& description);

// A unit listed for the life of a scope.
class SimulatedUnitRegistration {
public:
    explicit SimulatedUnitRegistration(const UnitDescription& description);
    ~SimulatedUnitRegistration();
    SimulatedUnitRegistration(const SimulatedUnitRegistration&) = delete;
    SimulatedUnitRegistration& operator=(const SimulatedUnitRegistration&) = delete;

    ftd2xx::SimulatedDevice& device() const { return *m_unit.device; }
    HeadUnit& headUnit() const { return *m_unit.headUnit; }

private:
    SimulatedUnit m_unit;
};

}  // namespace simulator
