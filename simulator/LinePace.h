// How fast the unit's answers travel. The real line runs at 57600 baud with 8 data bits, no parity
// and one stop bit: ten bit times a byte, 5.76 bytes a millisecond, so a ride page takes about
// 0.7 s. Times are on the win32 clock, which tests speed up as a whole; a faster pace is for a
// demo or a test that wants the unit quicker than the line it simulates.
#pragma once

namespace simulator {

constexpr double SERIAL_LINE_BYTES_PER_MS = 57600.0 / 10.0 / 1000.0;

struct LinePace {
    double bytesPerMs;     // 0: each answer arrives whole, at once
    double answerDelayMs;  // the unit's time to think before it starts to answer
};

LinePace serialLinePace();
// `factor` times the line's rate, the thinking time shortened alike. Throws std::invalid_argument
// unless factor is a finite number of at least 1.
LinePace fasterPace(double factor);
LinePace immediatePace();

}  // namespace simulator
