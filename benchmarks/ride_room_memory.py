#!/usr/bin/env python3
"""ride_room_memory.py: the peak memory of a ride download whose room is far larger than the ride.

Runs the test browser of the plain build (through scripts/e2e.sh) twice on ride-room.html, against
a simulated first-generation unit whose first ride has 3 pages: once with readRideDetail(0, 3),
once with readRideDetail(0, 65535) (the unit's serial number, ROOM3 or ROOM65535, tells the page
which). Prints the maximum resident size of each run (that of the run's largest process, the test
browser: getrusage of the child, no package needed) and their difference. A benchmark, not a test:
ctest and scripts/test.sh do not run it, and it judges nothing but that both pages ran. Build
first: scripts/build.sh plain. BUILD_DIR picks another plain build folder, as for scripts/e2e.sh.
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def peak_of(pages):
    """The maximum resident size in KiB of the run of the page with a room of `pages` pages."""
    page = os.path.join(HERE, "ride-room.html")
    env = dict(os.environ, KESTOVAN_SIMULATED_UNITS=f"orvek1:ROOM{pages},pace=fast,rides=1")
    child = subprocess.Popen(["bash", os.path.join(ROOT, "scripts", "e2e.sh"), page], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = child.stdout.read()
    # wait4 gives this run's own usage: its largest process, the browser and its display included.
    _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.stdout.write(output.decode(errors="replace"))
        sys.exit(f"ride_room_memory: the page failed with a room of {pages} pages")
    return usage.ru_maxrss


def main():
    peaks = {}
    for pages in (3, 65535):
        peaks[pages] = peak_of(pages)
        print(f"readRideDetail(0, {pages:5}) of a 3-page ride: peak resident size {peaks[pages] / 1024:7.1f} MiB")
    print(f"difference: {(peaks[65535] - peaks[3]) / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
