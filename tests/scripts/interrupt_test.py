#!/usr/bin/env python3
"""SIGINT or SIGTERM to a script that runs builds or pages ends everything the script started.

Each case copies the real scripts (test.sh, e2e-suite.sh, e2e.sh, main-job.sh and scripts/jobs.sh)
into a fixture tree whose helpers are stubs: a build, ctest and a test browser that each start a
child and sleep. The browser runs through the real `timeout` and `xvfb-run`, so a real Xvfb runs
beside it. The script runs marked by an environment variable that all it starts inherits; once the
stubs named by the case are running, the case sends the signal (to the script's process, or as
Ctrl-C on a terminal that the script has as its own), then checks that the script exits with
128 + the signal's number and that no marked process is left a few seconds later.

Usage: interrupt_test.py [--root CHECKOUT] [unittest options]. Skips (status 77) without xvfb-run.
"""
import argparse
import fcntl
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest
import uuid

ROOT = pathlib.Path(__file__).resolve().parents[2]
MARK = "INTERRUPT_TEST_RUN"
# Real-time bounds, never judged as durations: a hang guard for the stubs to start, and what "a few
# seconds" allows an interrupted script (scripts/jobs.sh gives its jobs 6 s before SIGKILL).
START_GUARD_S = 30
EXIT_WITHIN_S = 10
GONE_WITHIN_S = 3

# A stub that stands for a long command: starts a child, says it runs, and waits.
SLEEPER = """#!/usr/bin/env bash
{before}
sleep 600 &
: >"$STUB_READY/{name}"
wait
"""
STUBS = {
    "scripts/setup.sh": "#!/usr/bin/env bash\nexit 0\n",
    "scripts/install-fitcheck.sh": "#!/usr/bin/env bash\nexit 0\n",
    "bin/python3": "#!/usr/bin/env bash\nexit 0\n",  # the layer check
    # The build named by $SLOW_BUILD takes long; the others are done at once.
    "scripts/build.sh": SLEEPER.format(before='mkdir -p "build/$1"; [ "$1" = "${SLOW_BUILD:-}" ] || exit 0',
                                       name="build-$1"),
    "bin/ctest": SLEEPER.format(before="", name='tests-$(basename "$PWD")'),
    "build/plain/host/testbrowser": SLEEPER.format(before="", name="browser"),
    "build/plain/plugins/npKestovanOrvekPlugin.so": "",
    "build/plain/generated/PluginVersion.h": '#define PLUGIN_VERSION "0.0.0.0"\n',
    "tests/browser/page.html": "<title>page</title>\n",
    "tests/browser/bridge.html": "<title>bridge</title>\n",
    "demo/download.html": "<title>download</title>\n",
}
REAL_SCRIPTS = ["test.sh", "jobs.sh", "e2e-suite.sh", "e2e.sh", "main-job.sh"]

# name, command in the fixture, build that takes long, stubs that run when the signal comes,
# signal, sent as Ctrl-C on the script's terminal (else to its process, with no terminal).
CASES = [
    ("test.sh during the plain build", ["scripts/test.sh"], "plain", ["build-plain"], signal.SIGTERM, False),
    ("test.sh by Ctrl-C during the asan build", ["scripts/test.sh"], "asan",
     ["build-asan", "tests-plain", "browser"], signal.SIGINT, True),
    ("e2e.sh during a page", ["scripts/e2e.sh", "tests/browser/page.html"], None, ["browser"], signal.SIGTERM,
     False),
    ("e2e.sh by Ctrl-C during a page", ["scripts/e2e.sh", "tests/browser/page.html"], None, ["browser"],
     signal.SIGINT, True),
    ("e2e-suite.sh during its first page", ["scripts/e2e-suite.sh"], None, ["browser"], signal.SIGTERM, False),
    ("main-job.sh during its page", ["scripts/main-job.sh"], None, ["browser"], signal.SIGINT, False),
    ("main-job.sh during its build", ["scripts/main-job.sh"], "plain", ["build-plain"], signal.SIGTERM, False),
]


def marked_processes(mark):
    """The processes whose environment holds the mark: pid and command line."""
    needle = f"{MARK}={mark}".encode()
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if needle in (entry / "environ").read_bytes().split(b"\0"):
                found.append((int(entry.name), (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode()))
        except OSError:
            pass  # gone meanwhile, or not ours
    return found


def make_fixture(tree):
    for name in REAL_SCRIPTS:
        shutil.copy(ROOT / "scripts" / name, tree / "scripts" / name)
    for name, text in STUBS.items():
        path = tree / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        if text.startswith("#!"):
            path.chmod(0o755)


def take_terminal():
    """In the child: a session of its own whose controlling terminal is its standard input."""
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class Interrupt(unittest.TestCase):
    def run_case(self, command, slow_build, running, sig, on_terminal):
        with tempfile.TemporaryDirectory() as temp:
            temp = pathlib.Path(temp)
            tree, ready, tmp = temp / "tree", temp / "ready", temp / "tmp"
            for folder in (tree / "scripts", ready, tmp):
                folder.mkdir(parents=True)
            make_fixture(tree)
            mark = uuid.uuid4().hex
            env = {k: v for k, v in os.environ.items()
                   if k not in ("KESTOVAN_SIMULATED_UNITS", "E2E_DATA_HOME", "BUILD_DIR", "JOBS_GRACE_SECONDS")}
            env.update({MARK: mark, "STUB_READY": str(ready), "SLOW_BUILD": slow_build or "",
                        "PATH": f"{tree / 'bin'}:{env.get('PATH', '/usr/bin:/bin')}", "TMPDIR": str(tmp),
                        "XDG_DATA_HOME": str(temp / "data")})
            log_path = temp / "log"
            with open(log_path, "wb") as log:
                if on_terminal:
                    master, slave = os.openpty()
                    script = subprocess.Popen(["bash"] + command, cwd=tree, env=env, stdin=slave, stdout=slave,
                                              stderr=slave, preexec_fn=take_terminal)
                    os.close(slave)
                    reader = threading.Thread(target=copy_terminal, args=(master, log), daemon=True)
                    reader.start()
                else:
                    script = subprocess.Popen(["bash"] + command, cwd=tree, env=env, stdin=subprocess.DEVNULL,
                                              stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
                try:
                    self.await_stubs(script, ready, running, log_path)
                    if on_terminal:
                        os.write(master, termios.tcgetattr(master)[6][termios.VINTR])
                    else:
                        script.send_signal(sig)
                    try:
                        status = script.wait(EXIT_WITHIN_S)
                    except subprocess.TimeoutExpired:
                        status = None
                    left = self.await_gone(mark)
                    self.assertEqual((status, left), (128 + sig, []),
                                     f"the script's status after {sig.name} (None: still running "
                                     f"{EXIT_WITHIN_S} s later, negative: killed by the signal), and the "
                                     f"processes of the run left\n{log_path.read_text(errors='replace')}")
                finally:
                    for pid, _ in marked_processes(mark):
                        try:
                            os.kill(pid, signal.SIGKILL)
                        except OSError:
                            pass
                    script.kill()
                    script.wait()
                    if on_terminal:
                        reader.join(START_GUARD_S)  # ends once no process holds the terminal
                        os.close(master)

    def await_stubs(self, script, ready, running, log_path):
        deadline = time.monotonic() + START_GUARD_S
        while not all((ready / name).exists() for name in running):
            if script.poll() is not None:
                self.fail(f"the script ended ({script.returncode}) before {running} ran:\n"
                          f"{log_path.read_text(errors='replace')}")
            if time.monotonic() > deadline:
                self.fail(f"{running} did not start within {START_GUARD_S} s (hang guard):\n"
                          f"{log_path.read_text(errors='replace')}")
            time.sleep(0.05)

    @staticmethod
    def await_gone(mark):
        deadline = time.monotonic() + GONE_WITHIN_S
        while True:
            left = marked_processes(mark)
            if not left or time.monotonic() > deadline:
                return left
            time.sleep(0.05)

    def test_an_interrupt_ends_every_process_of_the_run(self):
        for name, command, slow_build, running, sig, on_terminal in CASES:
            with self.subTest(name):
                self.run_case(command, slow_build, running, sig, on_terminal)


def copy_terminal(master, log):
    while True:
        try:
            data = os.read(master, 4096)
        except OSError:
            return
        if not data:
            return
        log.write(data)
        log.flush()


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--root", type=pathlib.Path)
    known, rest = parser.parse_known_args()
    if known.root:
        ROOT = known.root.resolve()
    if not shutil.which("xvfb-run") or not shutil.which("Xvfb"):
        print("interrupt_test: xvfb-run or Xvfb is missing (scripts/setup.sh installs them): skipped")
        sys.exit(77)
    unittest.main(argv=[sys.argv[0]] + rest)
