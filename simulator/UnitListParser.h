// The compact text that names simulated units, as the environment variable KESTOVAN_SIMULATED_UNITS
// carries it:
//
//   units   = unit *( ";" unit )            blanks around items are ignored, empty items skipped
//   unit    = model ":" serial *( "," option )
//   model   = "gps" | "orvek1"              the GPS unit (code 0x13), the first generation (0x12)
//   serial  = 1 to 15 of A-Z a-z 0-9 . _ -  the USB serial number, unique in the list
//   option  = "rides=" count                the first `count` default rides (3 when not given; 0: none)
//           | "pace=" ( "line" | "fast" | factor )
//                                           line: 57600 baud (the default); fast: each answer at
//                                           once; factor: that many times the line's rate (>= 1)
//           | "silent=" range               these requests get no answer
//           | "damage=" range               the answers to these requests carry a wrong sum
//           | "trickle=" pieces "x" gap     the ride list in `pieces` pieces, `gap` ms apart
//           | "drop=" page [ "x" times ]    the answer carrying ride page `page` (0 the first; the
//                                           ride's page count: the final page) is lost `times`
//                                           times (once when not given)
//   range   = first [ "-" [ last ] ]        requests counted from 1 over the unit's life: "3" the
//                                           third, "3-5" the third to the fifth, "3-" from the third on
//
// silent, damage and drop may be given more than once; the other options once. Examples:
//
//   gps:SIM00001;orvek1:SIM00002
//   gps:SIM00001,rides=1,pace=fast,silent=2-4;orvek1:SIM00002,trickle=4x800,drop=1x2
#pragma once

#include "simulator/SimulatedUnits.h"

#include <string>
#include <vector>

namespace simulator {

// Throws std::invalid_argument, naming the item and what is wrong with it, for text that does not
// follow the syntax above.
std::vector<UnitDescription> parseSimulatedUnits(const std::string& text);

}  // namespace simulator
