/*
 * Builds a simulated unit from its description, pairing a HeadUnit that answers requests with the
 * driver-side device it answers on, and can list the pair in the driver registry. Settings and
 * rides left unset fall back to the model's defaults. The registration object lists the unit on
 * construction and delists it on destruction.
 */
#include "simulator/SimulatedUnits.h"

#include "simulator/DefaultRides.h"

#include "platform/ftd2xx/SimulatedDeviceRegistry.h"

#include <stdexcept>

namespace simulator {
namespace {

// The driver's device record holds 16 bytes of serial number, its ending zero included.
constexpr size_t MAX_SERIAL_NUMBER = 15;

}  // namespace

std::string simulatedUnitDescription(HeadUnitModel model) {
    return model == HeadUnitModel::Orvek1 ? "Orvek 1 (simulated)" : "Orvek GPS (simulated)";
}

SimulatedUnit makeSimulatedUnit(const UnitDescription& description) {
    if (description.serialNumber.empty() || description.serialNumber.size() > MAX_SERIAL_NUMBER)
        throw std::invalid_argument("a unit's serial number has 1 to 15 characters");

    // The default settings take the unit's own serial number from the USB serial string through
    // unitSerialNumberFor.
    UnitSettings settings = description.settings
                                ? *description.settings
                                : defaultUnitSettings(description.model, unitSerialNumberFor(description.serialNumber));
    const std::vector<RideDescription> rides = description.rides ? *description.rides : defaultRides(description.model);

    SimulatedUnit unit;
    unit.headUnit =
        std::make_shared<HeadUnit>(description.model, std::move(settings), rides, description.faults, description.pace);
    unit.device = std::make_shared<ftd2xx::SimulatedDevice>(description.serialNumber,
                                                            simulatedUnitDescription(description.model));
    // This links the device to the head unit that answers on it. Both stay held by shared pointers
    // in the returned unit.
    unit.device->setResponder(unit.headUnit);
    return unit;
}

SimulatedUnit registerSimulatedUnit(const UnitDescription& description) {
    SimulatedUnit unit = makeSimulatedUnit(description);
    ftd2xx::SimulatedDeviceRegistry::add(unit.device);
    return unit;
}

SimulatedUnitRegistration::SimulatedUnitRegistration(const UnitDescription& description)
    : m_unit(registerSimulatedUnit(description)) {}

SimulatedUnitRegistration::~SimulatedUnitRegistration() {
    // Only if it is still ours: a later unit of the same serial number replaced it.
    if (ftd2xx::SimulatedDeviceRegistry::find(m_unit.device->serialNumber()) == m_unit.device)
        ftd2xx::SimulatedDeviceRegistry::remove(m_unit.device->serialNumber());
}

}  // namespace simulator
