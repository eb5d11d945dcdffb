#!/usr/bin/python3
"""`scripts/run --screen` as a person uses it, on a real Xvfb and a fresh simulated Mac: the
screen lasts through the language's relaunch, a second run says where Pelorn already runs, and
Ctrl+C or SIGTERM end Pelorn, the status area and the screen.

Usage: run_screen_test.py [unittest arguments, such as RunScreen.test_sigterm_ends_everything]
The script builds the default build first (nothing to do once it is up to date).
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PROBE = os.path.join(SOURCE, "tests", "app", "atspi_probe.py")
PYTHON = "/usr/bin/python3"  # Debian's, which python3-pyatspi installs into
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# One deadline for all of a test's waits, well inside ctest's timeout (600 s), so that the test
# fails and ends what it started rather than being killed with it all still running.
TEST_SECONDS = 240
deadline = time.monotonic() + TEST_SECONDS


def within(seconds):
    """`seconds`, or less once the test's deadline is nearer."""
    return max(0.0, min(seconds, deadline - time.monotonic()))


terminated = False
cleaning_up = False


def on_sigterm(signum, frame):
    """Ends the test so that its cleanup ends what it started; the cleanup itself is not cut short."""
    global terminated
    terminated = True
    if not cleaning_up:
        raise SystemExit(143)


def wait_for(condition, seconds, pause=0.1):
    """condition's first true value within `seconds`, else None (a loaded machine is slow, not wrong)."""
    end = time.monotonic() + within(seconds)
    while True:
        value = condition()
        if value or time.monotonic() > end:
            return value or None
        time.sleep(pause)


def environ_of(pid):
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            return f.read().split(b"\0")
    except OSError:
        return []


def comm_of(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class RunScreen(unittest.TestCase):
    def setUp(self):
        global deadline
        deadline = time.monotonic() + TEST_SECONDS
        self.dir = tempfile.mkdtemp(prefix="run-screen-")
        self.sim_root = os.path.join(self.dir, "sim")
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS")}
        # Every process the script starts inherits this sim root: it is how the test finds them.
        self.env["PELORN_SIM_ROOT"] = self.sim_root
        self.marker = ("PELORN_SIM_ROOT=" + self.sim_root).encode()
        self.runs = []
        self.addCleanup(self.end_everything)

    def end_everything(self):
        global cleaning_up
        cleaning_up = True
        try:
            self.end_runs()
        finally:
            cleaning_up = False
            if terminated:  # no further test starts
                sys.stdout.flush()
                sys.stderr.flush()
                os._exit(143)

    def end_runs(self):
        # Each run leads a session of its own; the scripts go before the buses their Pelorn uses.
        for run in reversed(self.runs):
            if run.poll() is None:
                run.send_signal(signal.SIGTERM)
            try:
                run.wait(30)
            except subprocess.TimeoutExpired:
                pass
            try:
                os.killpg(run.pid, signal.SIGKILL)  # what it left in its session
            except OSError:
                pass
        # Whatever is left (an older script leaves its screen or a relaunched Pelorn behind).
        for sig in (signal.SIGTERM, signal.SIGKILL):
            for pid in self.ours():
                try:
                    os.kill(pid, sig)
                except OSError:
                    pass
            end = time.monotonic() + 10
            while self.ours() and time.monotonic() < end:
                time.sleep(0.1)
        for run in self.runs:
            if run.poll() is None:
                run.kill()
                run.wait()
        shutil.rmtree(self.dir, ignore_errors=True)

    def ours(self, comm=None):
        """Live processes started for this test (they carry its sim root), of one name if given."""
        out = []
        for entry in os.listdir("/proc"):
            if entry.isdigit() and int(entry) != os.getpid() and self.marker in environ_of(int(entry)):
                if alive(int(entry)) and (comm is None or comm_of(int(entry)) == comm):
                    out.append(int(entry))
        return out

    def on_display(self, display, comm):
        return [p for p in self.ours(comm) if b"DISPLAY=" + display.encode() in environ_of(p)]

    def start_bus(self):
        """A private session bus with the accessibility bus on it, as a desktop starts them."""
        # Neither holds ctest's output: it would wait on them for as long as they run.
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               stdin=subprocess.DEVNULL, start_new_session=True)
        self.runs.append(bus)
        address = bus.stdout.readline().decode().strip()
        bus.stdout.close()
        self.assertTrue(address, "dbus-daemon gave no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env["QT_ACCESSIBILITY"] = "1"
        self.runs.append(subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], env=self.env,
                                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL, start_new_session=True))

    def run_script(self, name, env=None):
        """`scripts/run --screen` in a session of its own, as from a terminal of its own."""
        log = open(os.path.join(self.dir, name + ".log"), "wb")
        self.addCleanup(log.close)
        run = subprocess.Popen([os.path.join(SOURCE, "scripts", "run"), "--screen"], env=env or self.env,
                               stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                               start_new_session=True)
        self.runs.append(run)
        return run

    def output(self, name):
        with open(os.path.join(self.dir, name + ".log"), "rb") as f:
            return f.read().decode(errors="replace")

    def started(self, name, run):
        """The display the script's Pelorn runs on, once it runs with its icon in the status area."""
        running = wait_for(lambda: run.poll() is not None
                           or "Pelorn: running, menu-bar icon shown" in self.output(name), 300, 0.3)
        text = self.output(name)
        self.assertTrue(running and run.poll() is None, "the script ended or Pelorn did not start:\n" + text)
        found = re.search(r"virtual screen (:\d+)", text)
        self.assertIsNotNone(found, text)
        return found.group(1)

    def pelorn_on(self, display):
        pelorns = wait_for(lambda: self.on_display(display, "Pelorn"), 30)
        self.assertTrue(pelorns, "no Pelorn on " + display)
        self.assertEqual(len(pelorns), 1, pelorns)
        return pelorns[0]

    def probe_steps(self, display, todo):
        env = dict(self.env, DISPLAY=display)
        try:
            result = subprocess.run([PYTHON, PROBE, "steps", json.dumps(todo)], env=env, capture_output=True,
                                    timeout=within(280), stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            return False, "the probe did not finish before the test's deadline"
        try:
            done = json.loads(result.stdout)["done"]
        except ValueError:
            done = -1
        return done == len(todo), result.stdout.decode(errors="replace") + result.stderr.decode(errors="replace")

    def open_overview(self, display, open_overview):
        """The menu-bar icon clicked (again, should the status area dock it late) until the panel
        offers the overview, which the probe then opens."""
        said = ""
        for _ in range(6):
            if not within(1):
                break
            subprocess.run(["xdotool", "mousemove", "1500", "12", "click", "1"],
                           env=dict(self.env, DISPLAY=display), timeout=within(30), stdin=subprocess.DEVNULL)
            took, said = self.probe_steps(display, [{"press": open_overview}])
            if took:
                return
            time.sleep(0.5)
        self.fail("the panel did not open the overview:\n" + said)

    def ends_everything(self, run, display, pids, status):
        try:
            code = run.wait(within(60))
        except subprocess.TimeoutExpired:
            self.fail("the script still runs a minute after it was told to end")
        self.assertEqual(code, status)
        # The screen, its status area and Pelorn, a relaunched one or the shell that opens it included.
        left = lambda: [(p, comm_of(p)) for p in pids if alive(p)] + [
            (p, comm) for comm in ("Pelorn", "sh") for p in self.on_display(display, comm)]
        self.assertTrue(wait_for(lambda: not left(), 10), "left running: %s" % left())

    def screen_processes(self, display):
        xvfb = self.ours("Xvfb")
        trayer = self.ours("trayer")
        self.assertEqual((len(xvfb), len(trayer)), (1, 1), "one screen and one status area")
        return [self.pelorn_on(display)] + xvfb + trayer

    # The language card's relaunch: the Pelorn that the old one opens again runs on the same
    # screen, in English; Ctrl+C then ends it with the status area and the screen.
    def test_relaunch_keeps_the_screen(self):
        self.start_bus()
        run = self.run_script("run")
        display = self.started("run", run)
        before = self.pelorn_on(display)
        self.open_overview(display, "Genel bakışı aç")
        took, said = self.probe_steps(display, [
            {"press": "Genel", "role": "list item", "exact": True},
            {"press": "English"},
            {"press": "Yeniden başlat"}])
        self.assertTrue(took, said)

        relaunched = wait_for(lambda: [p for p in self.on_display(display, "Pelorn") if p != before]
                              and "Pelorn: interface language en" in self.output("run"), 60, 0.2)
        self.assertTrue(relaunched, "no new Pelorn on %s:\n%s" % (display, self.output("run")))
        self.assertFalse(alive(before))
        self.assertIsNone(run.poll(), "the script ended with the first Pelorn:\n" + self.output("run"))
        self.open_overview(display, "Open overview")  # the new Pelorn, on the screen, in English
        self.assertEqual(run.poll(), None)

        pids = self.screen_processes(display)
        os.killpg(run.pid, signal.SIGINT)  # Ctrl+C in the script's terminal
        self.ends_everything(run, display, pids, 130)

    # SIGTERM to the script alone (Pelorn running) ends Pelorn, the status area and the screen.
    def test_sigterm_ends_everything(self):
        run = self.run_script("run")
        display = self.started("run", run)
        pids = self.screen_processes(display)
        run.send_signal(signal.SIGTERM)
        self.ends_everything(run, display, pids, 143)

    def pelorn_windows(self, display):
        """The shown windows of Pelorn's on the display (its icon in the status area is one)."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "Pelorn"],
                               env=dict(self.env, DISPLAY=display), capture_output=True, stdin=subprocess.DEVNULL)
        return set(found.stdout.split())

    # A second run while Pelorn runs on a screen starts no other screen: it says where Pelorn
    # runs, Pelorn opens its window there, and the first screen stays.
    def test_second_run_says_where_pelorn_runs(self):
        first = self.run_script("first")
        display = self.started("first", first)
        pids = self.screen_processes(display)
        shown = self.pelorn_windows(display)
        # An Xvfb on the PATH that notes each start before it starts the real one.
        shims = os.path.join(self.dir, "bin")
        os.mkdir(shims)
        with open(os.path.join(shims, "Xvfb"), "w") as f:
            f.write('#!/bin/sh\necho started >>"%s/xvfb-started"\nexec %s "$@"\n' % (self.dir, shutil.which("Xvfb")))
        os.chmod(os.path.join(shims, "Xvfb"), 0o755)
        second = self.run_script("second", dict(self.env, PATH=shims + os.pathsep + self.env["PATH"]))
        try:
            code = second.wait(within(120))
        except subprocess.TimeoutExpired:
            self.fail("the second run did not end:\n" + self.output("second"))
        said = self.output("second")
        self.assertEqual(code, 0, said)
        self.assertIn("Pelorn already runs on this Mac (sim root %s) on the screen %s;" % (self.sim_root, display), said)
        self.assertNotIn("virtual screen", said)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "xvfb-started")), "a second screen was started")
        self.assertTrue(all(alive(p) for p in pids), "the first screen lost a process")
        self.assertIsNone(first.poll())
        self.assertTrue(wait_for(lambda: self.pelorn_windows(display) - shown, 30, 0.3),
                        "Pelorn opened no window on " + display)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, on_sigterm)
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:], verbosity=2)
