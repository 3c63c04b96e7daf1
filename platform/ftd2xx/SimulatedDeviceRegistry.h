#pragma once

// The simulated devices the driver lists beside the real ones (before them, in the order they
// were added). Tests fill it; so does the module when simulated head units are asked for.

#include "platform/ftd2xx/SimulatedDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace ftd2xx {

class SimulatedDeviceRegistry {
public:
    // A device with the serial number of one already registered replaces it.
    static void add(std::shared_ptr<SimulatedDevice> device);
    static void remove(const std::string& serialNumber);
    static void clear();
    static std::vector<std::shared_ptr<SimulatedDevice>> devices();
    static std::shared_ptr<SimulatedDevice> find(const std::string& serialNumber);
};

// Registers a device for the life of a scope.
class SimulatedDeviceRegistration {
public:
    explicit SimulatedDeviceRegistration(std::shared_ptr<SimulatedDevice> device);
    ~SimulatedDeviceRegistration();
    SimulatedDeviceRegistration(const SimulatedDeviceRegistration&) = delete;
    SimulatedDeviceRegistration& operator=(const SimulatedDeviceRegistration&) = delete;

    SimulatedDevice& device() const { return *m_device; }
    SimulatedDevice* operator->() const { return m_device.get(); }

private:
    std::shared_ptr<SimulatedDevice> m_device;
};

}  // namespace ftd2xx
