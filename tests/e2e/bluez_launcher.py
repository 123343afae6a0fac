#!/usr/bin/python3
"""The application through the Java launcher with the beacon source "bluez"
(./run --bluetooth), on python-dbusmock's bluez5 template on a private bus:

- a flow logs in and opens the roll call of 六甲 while this driver makes the
  class's tags advertise; 王小明 is drawn present; his tag stops and he turns
  absent; the flow ends with the roll call open, and BlueZ's discovery has
  been started once and stopped;
- the same roll call, and the launcher is ended from outside (SIGTERM, as a
  desktop session ends): the discovery is stopped on the way out.

  tests/e2e/bluez_launcher.py     (QORTRAVEL_BUILD, QORTRAVEL_OUT as for run-app)
"""
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

import dbus

import flow_text
import private_bus
import run_app_module
from private_bus import Failure

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FLOW_SECONDS = 300
UUID = bytes.fromhex("fda50693a4e24fb1afcfc6eb07647825")
MAJOR = 10001
POWER = -59
NEAR_RSSI = -60
ADVERTISE_EVERY = 0.05  # s, each tag
MOCK = "org.freedesktop.DBus.Mock"

TO_THE_ROLL_CALL = flow_text.LOGIN + """
tap key rollcall_btn1
expect screen GroupScene
tap "六甲 動物園校外教學"
expect screen RollCallScene
"""

ONE_WALKS_AWAY = TO_THE_ROLL_CALL + """
expect member "王小明" present within 30
say "present"
expect member "王小明" absent within 60
wait 1
"""

ENDED_FROM_OUTSIDE = TO_THE_ROLL_CALL + """
say "scanning"
wait 3000
"""

run_app = run_app_module.load()


def ibeacon(minor):
    return bytes([0x02, 0x15]) + UUID + MAJOR.to_bytes(2, "big") + minor.to_bytes(2, "big") + POWER.to_bytes(1, "big", signed=True)


class PrivateBluez:
    """The bluez5 mock and one adapter on a private bus standing in for the system bus."""

    def __init__(self, folder):
        self.private = private_bus.PrivateBus()
        self.address = self.private.address
        environment = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.address)
        self.log_path = os.path.join(folder, "bluez5.log")
        self.log = open(self.log_path, "wb")
        self.mock = subprocess.Popen([sys.executable, "-m", "dbusmock", "--system", "--template", "bluez5"],
                                     env=environment, stdout=self.log, stderr=subprocess.STDOUT,
                                     preexec_fn=run_app.die_with_parent)
        try:
            self.private.wait_for("org.bluez", True, self.mock)
        except Failure as e:
            self._stop_processes()
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                raise Failure("the bluez5 mock did not come up (python3-dbusmock installed?): %s\n%s" % (e, f.read()))
        self.bus = dbus.bus.BusConnection(self.address)
        root = self.bus.get_object("org.bluez", "/")
        self.adapter_path = root.AddAdapter("hci0", "qortravel-test", dbus_interface="org.bluez.Mock")
        self.adapter = self.bus.get_object("org.bluez", self.adapter_path)
        self.tags = {minor: root.AddDevice("hci0", "C3:00:00:00:00:%02X" % minor, "tag", dbus_interface="org.bluez.Mock")
                     for minor in range(1, 6)}
        self.silent = set()
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.advertiser = threading.Thread(target=self._advertise, daemon=True)
        self.advertiser.start()

    def _advertise(self):
        while not self.stopping.wait(ADVERTISE_EVERY):
            for minor, path in self.tags.items():
                with self.lock:
                    if minor in self.silent:
                        continue
                props = dbus.Dictionary({
                    "RSSI": dbus.Int16(NEAR_RSSI, variant_level=1),
                    "ManufacturerData": dbus.Dictionary(
                        {dbus.UInt16(0x004C): dbus.Array(ibeacon(minor), signature="y", variant_level=1)},
                        signature="qv", variant_level=1),
                }, signature="sv")
                self.bus.get_object("org.bluez", path).EmitSignal(
                    "org.freedesktop.DBus.Properties", "PropertiesChanged", "sa{sv}as",
                    ["org.bluez.Device1", props, dbus.Array([], signature="s")], dbus_interface=MOCK)

    def silence(self, minor):
        with self.lock:
            self.silent.add(minor)

    def calls(self, method):
        return len(self.adapter.GetMethodCalls(method, dbus_interface=MOCK))

    def _stop_processes(self):
        run_app.stop(self.mock)
        self.log.close()
        self.private.stop()

    def close(self):
        self.stopping.set()
        self.advertiser.join(5)
        self._stop_processes()


def play(flow_text, name, folder, on_say):
    """Plays the flow through scripts/run-app --bluetooth; on_say(text, process) for each say line."""
    flow = os.path.join(folder, name + ".flow")
    with open(flow, "w", encoding="utf-8") as f:
        f.write(flow_text)
    command = [sys.executable, os.path.join(ROOT, "scripts", "run-app"), "--headless", "--bluetooth", "--flow", flow]
    runner = subprocess.Popen(command, stdout=subprocess.PIPE, text=True, env=os.environ)
    timer = threading.Timer(FLOW_SECONDS, runner.kill)
    timer.start()
    try:
        for line in runner.stdout:
            sys.stdout.write(line)
            if line.startswith("flow-say "):
                on_say(line[len("flow-say "):].strip(), runner)
        return runner.wait()
    finally:
        timer.cancel()


def wait_for(holds, what, seconds=10):
    deadline = time.monotonic() + seconds
    while not holds():
        if time.monotonic() > deadline:
            raise Failure("%s did not happen within %d s" % (what, seconds))
        time.sleep(0.02)


def one_walks_away(folder):
    bluez = PrivateBluez(folder)
    try:
        os.environ["DBUS_SYSTEM_BUS_ADDRESS"] = bluez.address
        status = play(ONE_WALKS_AWAY, "bluez-one-walks-away", folder,
                      lambda text, runner: bluez.silence(1) if text == "present" else None)
        if status != 0:
            raise Failure("the flow failed (exit status %s)" % status)
        if bluez.calls("StartDiscovery") != 1 or bluez.calls("StopDiscovery") < 1:
            raise Failure("discovery started %d times and stopped %d times; expected once, and stopped"
                          % (bluez.calls("StartDiscovery"), bluez.calls("StopDiscovery")))
    finally:
        bluez.close()


def ended_from_outside(folder):
    bluez = PrivateBluez(folder)
    try:
        os.environ["DBUS_SYSTEM_BUS_ADDRESS"] = bluez.address

        def end(text, runner):
            if text != "scanning":
                return
            wait_for(lambda: bluez.calls("StartDiscovery") == 1, "the discovery's start")
            if bluez.calls("StopDiscovery") != 0:
                raise Failure("discovery stopped before the launcher ended")
            runner.send_signal(signal.SIGTERM)

        play(ENDED_FROM_OUTSIDE, "bluez-ended-from-outside", folder, end)
        if bluez.calls("StopDiscovery") != 1:
            raise Failure("the launcher ended without stopping the discovery (StopDiscovery %d times)"
                          % bluez.calls("StopDiscovery"))
    finally:
        bluez.close()


def main():
    with tempfile.TemporaryDirectory(prefix="qortravel-bluez-") as folder:
        for case in (one_walks_away, ended_from_outside):
            case(folder)
            print("%s: passed" % case.__name__, flush=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as e:
        print("bluez_launcher: %s" % e, file=sys.stderr)
        sys.exit(1)
