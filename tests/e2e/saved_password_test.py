#!/usr/bin/env python3
"""The saved password while the desktop's Secret Service is away, through the
real application: the launcher JVM with libqortravel.so and the platform
layer, headless, the stand-in school platform, and GNOME Keyring on a
session bus of this test's own.

  tests/e2e/saved_password_test.py

The first start logs in with "remember password" ticked while the keyring
runs: the key store's password becomes an item of the keyring, the login
password is saved protected. Then the keyring stops. The next start finds
the saved password unavailable and says so on one console line; the login
screen still works: the automatic login without the password is refused, the
panel offers the remembered name, the teacher types the password and reaches
the main menu. The key store is not given a new secret.

The bus is the private one of private_bus.py, which starts nothing for a
caller. The keyring is `gnome-keyring-daemon --foreground
--components=secrets --unlock` with the password on standard input and
HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR inside the test's folder, so its
"login" collection, the default one, is a file there. Every wait has a deadline.
"""
import glob
import os
import shutil
import subprocess
import sys
import time

import flow_text
import private_bus
import run_app_module
from private_bus import Failure

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FLOW_WALL_SECONDS = 300
KEYRING = "org.freedesktop.secrets"
UNAVAILABLE_LINE = "the saved password is unavailable until it is back"

FIRST_START = flow_text.LOGIN

# The remembered school login goes ahead without its password and is refused;
# the panel then waits for the teacher with the name filled in.
WITHOUT_THE_SERVICE = """
launch
expect screen LoginScene within 15
expect key qorschool_login_error4 within 30
png refused-without-password
tap key btn_confirm
expect text "teacher01" within 5
tap key text_account_password
type "qor2024"
return
tap key btn_login
expect screen MainScene within 90
"""


run_app = run_app_module.load()


def child_environment(home, bus_address):
    """Only the test's own folders and bus: never the user's keyrings or session."""
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8", "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_RUNTIME_DIR": runtime, "DBUS_SESSION_BUS_ADDRESS": bus_address}


class Keyring:
    """GNOME Keyring's Secret Service on the bus, unlocked with the test's password."""

    def __init__(self, bus, home):
        self.bus = bus
        self.process = subprocess.Popen(
            ["gnome-keyring-daemon", "--foreground", "--components=secrets", "--unlock"],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=child_environment(home, bus.address), preexec_fn=run_app.die_with_parent)
        self.process.stdin.write(b"keyring-test-password")
        self.process.stdin.close()
        bus.wait_for(KEYRING, True, self.process)

    def stop(self):
        run_app.stop(self.process)
        self.bus.wait_for(KEYRING, False)


def play(flow_text, name, folder, environment, build):
    """One start of the application playing the flow; its console output."""
    flow = os.path.join(folder, name + ".flow")
    with open(flow, "w", encoding="utf-8") as f:
        f.write(flow_text)
    log = os.path.join(folder, name + ".log")
    command = run_app.launcher(build, ["--flow", flow, "--out", os.path.join(folder, name), "--headless"])
    with open(log, "wb") as output:
        application = subprocess.Popen(command, env=dict(environment, QORTRAVEL_LAUNCHED_AT="%.6f" % time.time()),
                                       stdout=output, stderr=subprocess.STDOUT, preexec_fn=run_app.die_with_parent)
        try:
            status = application.wait(FLOW_WALL_SECONDS)
        except subprocess.TimeoutExpired:
            status = "stopped after %d s" % FLOW_WALL_SECONDS
        finally:
            run_app.stop(application)
    with open(log, encoding="utf-8", errors="replace") as f:
        text = f.read()
    if status != 0:
        raise Failure("flow %s failed (%s):\n%s" % (name, status, text))
    return text


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(folder, build):
    home = os.path.join(folder, "home")
    os.makedirs(home)
    bus = private_bus.PrivateBus()
    server = run_app.StandIn(os.path.join(folder, "server"), test_controls=True)
    try:
        settings = os.path.join(folder, "settings.json")
        run_app.write_settings(settings, server.port, folder)
        environment = dict(child_environment(home, bus.address),
                           QORTRAVEL_SETTINGS=settings, QORTRAVEL_SERVER="http://127.0.0.1:%d" % server.port)
        config = os.path.join(folder, "config")
        store = os.path.join(folder, "app", "keystore.p12")

        keyring = Keyring(bus, home)
        try:
            first = play(FIRST_START, "first-start", folder, environment, build)
        finally:
            keyring.stop()
        check(UNAVAILABLE_LINE not in first, "the first start had the service:\n" + first)
        check(glob.glob(os.path.join(config, "*.in-secret-service")), "the secret is not in the service")
        check(not glob.glob(os.path.join(config, "*.secret")), "a secret file beside the item")
        kept = read(store)

        later = play(WITHOUT_THE_SERVICE, "without-the-service", folder, environment, build)
        lines = [line for line in later.splitlines() if UNAVAILABLE_LINE in line]
        check(len(lines) == 1, "one console line says why, not %d:\n%s" % (len(lines), later))
        check(not glob.glob(os.path.join(config, "*.secret")), "the key store was given a new secret")
        check(read(store) == kept, "the key store changed")
    finally:
        server.stop()
        bus.stop()


def main():
    out = run_app.from_root(os.environ.get("QORTRAVEL_OUT") or "out")
    build = run_app.from_root(os.environ.get("QORTRAVEL_BUILD") or "build")
    folder = os.path.join(out, "saved-password")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    try:
        run(folder, build)
    except (Failure, subprocess.SubprocessError, OSError) as e:
        print("saved password: %s" % e, file=sys.stderr)
        return 1
    print("saved password: unavailable without the Secret Service, and the login still works")
    return 0


if __name__ == "__main__":
    sys.exit(main())
