// The driver handles that live scripting objects of this process hold open. Every plugin element
// of every page in the browser process shares one driver, so a device list made by one object
// sees the open ports of the others; it may close only the handles that nobody here holds, the
// ones left behind by a holder that is gone.
#pragma once

#include "platform/ftd2xx/ftd2xx.h"

namespace heldports {

// Each hold is matched by one release of the same handle; a null handle is never held.
void hold(FT_HANDLE handle);
void release(FT_HANDLE handle);
bool isHeld(FT_HANDLE handle);

}  // namespace heldports
