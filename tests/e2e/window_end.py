#!/usr/bin/python3
"""The application in its window on a private Xvfb display, ended from outside
as a desktop session ends (SIGTERM to scripts/run-app, which passes it on to
the launcher) while a flow waits on the main menu: the window closes as by its
close button before the JVM exits, so the flow player that drives the
window's frames reports that the application ended, and no crash report of
the JVM is written. Without that the process exits under a running frame.

  tests/e2e/window_end.py     (QORTRAVEL_BUILD, QORTRAVEL_OUT as for run-app)
"""
import glob
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

import flow_text
import run_app_module

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FLOW_SECONDS = 180
END_SECONDS = 10  # from the signal to the runner's exit
ROUNDS = 3

WAITING = flow_text.LOGIN + """
say "waiting"
wait 3000
"""

run_app = run_app_module.load()


class Failure(Exception):
    pass


def free_display():
    for number in range(200, 300):
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
            return number
    raise Failure("no free X display number")


def start_display():
    number = free_display()
    xvfb = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "1280x1200x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            preexec_fn=run_app.die_with_parent)
    deadline = time.monotonic() + 15
    while not os.path.exists("/tmp/.X11-unix/X%d" % number):
        if xvfb.poll() is not None or time.monotonic() > deadline:
            run_app.stop(xvfb)
            raise Failure("Xvfb did not start on :%d" % number)
        time.sleep(0.05)
    return xvfb, ":%d" % number


def end_while_waiting(folder, display):
    """One round: returns the runner's output; raises Failure when the window did not close first."""
    flow = os.path.join(folder, "window-end.flow")
    with open(flow, "w", encoding="utf-8") as f:
        f.write(WAITING)
    environment = dict(os.environ, DISPLAY=display)
    environment.pop("WAYLAND_DISPLAY", None)
    runner = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts", "run-app"), "--flow", flow],
                              cwd=folder, env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True)
    timer = threading.Timer(FLOW_SECONDS, runner.kill)
    timer.start()
    output, signalled = [], None
    try:
        for line in runner.stdout:
            output.append(line)
            if line.startswith("flow-say waiting"):
                signalled = time.monotonic()
                runner.send_signal(signal.SIGTERM)
        runner.wait()
    finally:
        timer.cancel()
    text = "".join(output)
    if signalled is None:
        raise Failure("the flow never reached the main menu:\n" + text)
    if time.monotonic() - signalled > END_SECONDS:
        raise Failure("the application took more than %d s to end" % END_SECONDS)
    if "it has ended" not in text:
        raise Failure("the window's frames ran until the process exited:\n" + text)
    reports = glob.glob(os.path.join(folder, "hs_err_pid*.log"))
    if reports or "A fatal error has been detected" in text:
        raise Failure("the JVM crashed on the way out (%s):\n%s" % (", ".join(reports), text))
    return text


def main():
    xvfb, display = start_display()
    try:
        for round_number in range(1, ROUNDS + 1):
            with tempfile.TemporaryDirectory(prefix="qortravel-window-end-") as folder:
                end_while_waiting(folder, display)
            print("round %d: the window closed before the process ended" % round_number, flush=True)
    finally:
        run_app.stop(xvfb)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as e:
        print("window_end: %s" % e, file=sys.stderr)
        sys.exit(1)
