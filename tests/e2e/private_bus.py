"""A dbus-daemon of an end-to-end driver's own, standing in for the system bus
(python-dbusmock's services) or for a desktop's session bus (GNOME Keyring),
so a driver never meets the machine's buses.

The daemon runs with a configuration of its own and its socket in a folder of
its own below /tmp (a socket's path has at most 107 bytes). The configuration
names no service folders, so the bus starts nothing by itself: a name nobody
owns stays unowned (the standard session configuration would start the
machine's keyring, in the machine's home, for the first caller). Every wait
has a deadline: a daemon or a service that does not come up is a Failure
with its reason, never a hang.
"""
import os
import shutil
import subprocess
import tempfile
import time

import run_app_module

START_SECONDS = 15  # a loaded machine starts a daemon in well under a second

run_app = run_app_module.load()

CONFIGURATION = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Failure(Exception):
    """What an end-to-end driver reports as its failure."""


class PrivateBus:
    """The daemon, up and listening at .address once constructed."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="qortravel-bus-", dir="/tmp")
        configuration = os.path.join(self.folder, "bus.conf")
        with open(configuration, "w", encoding="utf-8") as f:
            f.write(CONFIGURATION % os.path.join(self.folder, "bus"))
        try:
            self.process = subprocess.Popen(
                ["dbus-daemon", "--config-file=" + configuration, "--nofork", "--nopidfile", "--nosyslog",
                 "--print-address=1"],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=run_app.die_with_parent)
        except OSError as e:
            shutil.rmtree(self.folder, ignore_errors=True)
            raise Failure("cannot start dbus-daemon (is it installed?): %s" % e)
        try:
            self.address = self._address()
        except Failure:
            self.stop()
            raise

    def _address(self):
        deadline = time.monotonic() + START_SECONDS
        line = b""
        os.set_blocking(self.process.stdout.fileno(), False)
        while not line.endswith(b"\n"):
            if time.monotonic() > deadline or self.process.poll() is not None:
                why = "ended before it listened" if self.process.poll() is not None else \
                    "printed no address within %d s" % START_SECONDS
                os.set_blocking(self.process.stderr.fileno(), False)
                raise Failure("the private dbus-daemon %s: %s" % (why, (self.process.stderr.read() or b"").decode()))
            line += self.process.stdout.read() or b""
            time.sleep(0.02)
        return line.decode().strip()

    def has_owner(self, name):
        answer = subprocess.run(
            ["dbus-send", "--bus=" + self.address, "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name],
            capture_output=True, text=True, timeout=START_SECONDS)
        return "boolean true" in answer.stdout

    def wait_for(self, name, owned, owner=None):
        """Waits until the name has (or has no) owner; a Failure at the deadline,
        or as soon as owner, the process that should take the name, has ended."""
        deadline = time.monotonic() + START_SECONDS
        while self.has_owner(name) != owned:
            if owner is not None and owner.poll() is not None:
                raise Failure("%s ended (status %s) before it owned %s" % (owner.args[0], owner.returncode, name))
            if time.monotonic() > deadline:
                raise Failure("%s did not %s the private bus in time" % (name, "appear on" if owned else "leave"))
            time.sleep(0.05)

    def stop(self):
        run_app.stop(self.process)
        shutil.rmtree(self.folder, ignore_errors=True)
