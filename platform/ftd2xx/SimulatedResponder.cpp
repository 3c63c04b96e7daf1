/*
 * Default control hook that ignores every call unless a responder overrides it.
 */
#include "platform/ftd2xx/SimulatedResponder.h"

namespace ftd2xx {

void SimulatedResponder::onControl(SimulatedDevice&, Call) {}

}  // namespace ftd2xx
