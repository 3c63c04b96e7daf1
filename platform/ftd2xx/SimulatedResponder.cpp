#include "SimulatedResponder.h"

namespace ftd2xx {

void SimulatedResponder::onControl(SimulatedDevice&, Call)
{
}

}  // namespace ftd2xx
