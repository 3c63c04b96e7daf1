/*
 * Keeps one process-wide list of simulated devices in a function-local static guarded by one
 * mutex, holding at most one device per serial number in the order added. devices returns a copy,
 * so find and other callers search without holding the lock. remove and clear move devices out
 * into locals declared before the lock guard, so any device destroyed there is destroyed after the
 * mutex is released. SimulatedDeviceRegistration adds a device on construction and removes it on
 * destruction only if it is still the one registered.
 */
#include "platform/ftd2xx/SimulatedDeviceRegistry.h"

#include <algorithm>
#include <mutex>

namespace ftd2xx {
namespace {

struct Registry {
    // Guards the devices; taken with no lock of ours held but the unit registration's.
    std::mutex mutex;
    std::vector<std::shared_ptr<SimulatedDevice>> devices;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void SimulatedDeviceRegistry::add(std::shared_ptr<SimulatedDevice> device) {
    // A null device is ignored.
    if (!device) return;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto same = std::find_if(r.devices.begin(), r.devices.end(),
                                   [&](const auto& d) { return d->serialNumber() == device->serialNumber(); });
    // A replacement keeps the position of the device it replaces in the list order.
    if (same != r.devices.end())
        *same = std::move(device);
    else
        r.devices.push_back(std::move(device));
}

void SimulatedDeviceRegistry::remove(const std::string& serialNumber) {
    std::shared_ptr<SimulatedDevice> removed;  // released after the lock
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = std::find_if(r.devices.begin(), r.devices.end(),
                                 [&](const auto& d) { return d->serialNumber() == serialNumber; });
    if (it != r.devices.end()) {
        removed = std::move(*it);
        r.devices.erase(it);
    }
}

void SimulatedDeviceRegistry::clear() {
    std::vector<std::shared_ptr<SimulatedDevice>> removed;  // released after the lock
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    removed.swap(r.devices);
}

std::vector<std::shared_ptr<SimulatedDevice>> SimulatedDeviceRegistry::devices() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.devices;
}

std::shared_ptr<SimulatedDevice> SimulatedDeviceRegistry::find(const std::string& serialNumber) {
    // Searches a snapshot, so it reflects the registry at the moment devices() copied it.
    for (auto& device : devices()) {
        if (device->serialNumber() == serialNumber) return device;
    }
    return nullptr;
}

SimulatedDeviceRegistration::SimulatedDeviceRegistration(std::shared_ptr<SimulatedDevice> device)
    : m_device(std::move(device)) {
    SimulatedDeviceRegistry::add(m_device);
}

SimulatedDeviceRegistration::~SimulatedDeviceRegistration() {
    // Only if it is still ours: a later registration of the same serial number replaced it.
    if (SimulatedDeviceRegistry::find(m_device->serialNumber()) == m_device)
        SimulatedDeviceRegistry::remove(m_device->serialNumber());
}

}  // namespace ftd2xx
