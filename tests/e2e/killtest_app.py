#!/usr/bin/env python3
"""Kills the real application with SIGKILL at random instants while it saves
and uploads roll calls, and checks from outside after every kill that no
roll call the teacher saw confirmed is lost or doubled.

  tests/e2e/killtest_app.py [--kills N] [--chains K] [--seed S]
  (scripts/killtest-app N runs it with N kills)

Each chain has a stand-in school platform and a data folder of its own
(OUT/killtest-app/chain-K) and runs round after round on them. A round is a
flow written for it (round-NNN.flow) and played by the launcher JVM with
libqortravel.so, headless: it logs in (until a login held; a kill in the
first login starts the chain again on fresh data, nothing being at stake)
or waits for the remembered login, uploads what waits on the device, then takes roll calls of
六年甲班 online, online with the answer lost and kept on the device, or
offline, each with a location text of its own ("kC-R-N"), and sometimes
uploads again, now and then with the answer lost
(submitTouristCheckIn reset_after). The flow says "flow-say begin ..."
before each confirming tap and "flow-say confirmed LOCATION" right after the
teacher saw rollcall_submit_success, rollcall_kept_on_device or
rollcall_saveoffline_success; the driver kills the JVM a random 0-0.2 s
after one of those lines, chosen at random, or (one kill in five) at any
instant of the first 1.5 s, start-up included. The upload's steps (which roll
calls the copy check asks about: it finds an exact copy, so the answer is
always yes; where a lost answer stops it) are foreseen from the device's
store and the stand-in's roll calls at the start of the round. After each
kill, from the stand-in's data and the store UserData.db: no location is on
the stand-in twice nor waiting on the device twice; every confirmed one is
on the stand-in or waiting on the device, in both places only while the
device copy cannot go up a second time (it carries the sent-without-answer
mark, or an upload of it is the identical roll call the stand-in keeps
once); and PRAGMA integrity_check says ok. At the end each chain uploads
everything once more without a kill and every confirmed roll call must be on
the stand-in exactly once and nothing left on the device.
"""
import argparse
import json
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import threading
import time
import urllib.request

import run_app_module

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
USER = 7
CLASS_ID = 12
CLASS_GROUP = "六甲 動物園校外教學"
UPLOAD_LABEL = "上傳離線點名"
SUBMIT = "/api/api2/submitTouristCheckIn"
LOST_ANSWER = {"path": SUBMIT, "mode": "reset_after"}
# Headless a round plays in about a second: most kills come a moment after a
# line the flow said, some at any instant of the round, start-up included.
LONGEST_KILL_DELAY = 0.2
LONGEST_ROUND_INSTANT = 1.5
SHARE_OF_ANY_INSTANT = 0.2
ROUND_WALL_LIMIT = 150


run_app = run_app_module.load()


class Failure(Exception):
    pass


# ---------------------------------------------------------------- outside looks

class Controls:
    """The stand-in's test controls."""

    def __init__(self, port):
        self.base = "http://127.0.0.1:%d/__test__/" % port

    def _call(self, method, name, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + name, data=data, method=method)
        with urllib.request.urlopen(request, timeout=10) as reply:
            return json.loads(reply.read().decode())

    def drop_faults(self):
        self._call("DELETE", "faults")

    def locations(self):
        """How many roll calls of the class the stand-in holds at each location, with their times."""
        held = {}
        for row in self._call("GET", "data")["checkin"]:
            if row["class_id"] == CLASS_ID:
                held.setdefault(row["location"], []).append(row["time"])
        return held


def open_as_next_start(db_path):
    """The store as the next start reads it: a copy, where SQLite rolls back
    the journal a kill left (the application's own file is not touched)."""
    copy_folder = db_path + ".look"
    shutil.rmtree(copy_folder, ignore_errors=True)
    os.makedirs(copy_folder)
    copy = os.path.join(copy_folder, os.path.basename(db_path))
    for suffix in ("", "-journal", "-wal", "-shm"):
        if os.path.exists(db_path + suffix):
            shutil.copyfile(db_path + suffix, copy + suffix)
    return sqlite3.connect(copy)


def hot_journal(db_path):
    """A kill inside a commit leaves the rollback journal behind, not empty."""
    path = db_path + "-journal"
    return os.path.exists(path) and os.path.getsize(path) > 0


def read_device(db_path):
    """The waiting roll calls in index order as (key, location, upload time), the marked keys, the integrity check."""
    if not os.path.exists(db_path):
        return [], set(), "ok"
    db = open_as_next_start(db_path)
    try:
        integrity = db.execute("PRAGMA integrity_check").fetchone()[0]
        values = dict(db.execute("SELECT val_name, val FROM valDB"))
    finally:
        db.close()
    keys = json.loads(values.get("%d_offline_data" % USER) or "null") or []
    waiting = []
    for key in keys:
        if values.get(key):
            record = json.loads(values[key])
            waiting.append((key, record["addr"], upload_time(record)))
    marked = set(json.loads(values.get("%d_offline_unanswered" % USER) or "null") or [])
    return waiting, marked, integrity


def upload_time(record):
    """The Unix time an upload of the waiting record sends: its local date and minute."""
    return int(time.mktime(time.strptime(record["date"] + " " + record["time"], "%Y-%m-%d %H:%M")))


# ---------------------------------------------------------------- one round's flow

class Flow:
    """A round's steps, and what the upload will meet, foreseen as it is written."""

    def __init__(self, waiting, marked, held):
        self.lines = ["launch"]
        self.markers = 0
        # The device's waiting roll calls as [location, marked] and the stand-in's locations.
        self.waiting = [[location, key in marked] for key, location, _ in waiting]
        self.held = set(held)

    def add(self, *lines):
        self.lines.extend(lines)

    def say(self, text):
        self.markers += 1
        self.lines.append('say "%s"' % text)

    def login(self, remembered, class_seen):
        """The login, typed until one held; the class looked at online once, so offline it is known."""
        if not remembered:
            self.add("expect screen LoginScene within 15", "tap key text_account_name", 'type "teacher01"',
                     "return", "tap key text_account_password", 'type "qor2024"', "return", "tap key btn_login")
        self.add("expect screen MainScene within 90")
        self.say("ready logged-in")
        if not class_seen:
            self.add("tap key rollcall_btn1", "expect screen GroupScene", 'tap "%s"' % CLASS_GROUP,
                     "expect screen RollCallScene", 'expect member "王小明" present within 10',
                     "tap at 35 1100", "expect screen GroupScene", "tap at 35 1100", "expect screen MainScene")
            self.say("ready class-seen")

    def roll_call(self, kind, location):
        """One roll call of the class: "online", "lost" (online, answer lost, kept) or "offline"."""
        if kind == "offline":
            self.add("tap at 55 95")
        self.add("tap key rollcall_btn1", "expect screen GroupScene", 'tap "%s"' % CLASS_GROUP,
                 "expect screen RollCallScene", 'expect member "王小明" present within 10',
                 "tap at 320 45", "tap key rollcall_title_input_addr", 'type "%s"' % location, "return")
        if kind == "lost":
            self.add("fault " + json.dumps(LOST_ANSWER))
        self.say("begin %s %s" % (kind, location))
        self.add("tap key btn_confirm")
        if kind == "online":
            self.add("expect key rollcall_submit_success within 30")
            self.held.add(location)
        elif kind == "lost":
            self.add("expect key rollcall_keep_on_device within 30")
            self.say("begin keep %s" % location)
            self.add("tap key rollcall_keep_on_device", "expect key rollcall_kept_on_device")
            self.held.add(location)
            self.waiting.append([location, True])
        else:
            self.add("expect key rollcall_saveoffline_success within 10")
            self.waiting.append([location, False])
        self.say("confirmed %s" % location)
        self.add("tap key btn_confirm", "expect screen GroupScene", "tap at 35 1100", "expect screen MainScene")
        if kind == "offline":
            self.add("tap at 55 95")

    def upload(self, lose_answer):
        """The upload button, as the uploader will go through the waiting roll calls."""
        if not self.waiting:
            return
        if lose_answer:
            self.add("fault " + json.dumps(LOST_ANSWER))
        self.say("begin upload")
        self.add("tap key rollcall_btn3")
        while self.waiting:
            location, marked = self.waiting[0]
            if marked and location in self.held:
                # The copy check found the stand-in's exact copy: the teacher says it is the same.
                self.add("expect key waiting_same_title within 30")
                self.say("begin same %s" % location)
                self.add("tap key waiting_same_yes")
                self.waiting.pop(0)
                continue
            self.held.add(location)
            if lose_answer:
                self.waiting[0][1] = True
                self.add("expect key offline_desc within 30", "tap key btn_confirm", "expect screen MainScene")
                return
            self.waiting.pop(0)
        self.add('expect no text "%s" within 30' % UPLOAD_LABEL)

    def text(self):
        return "\n".join(self.lines) + "\n"


# ---------------------------------------------------------------- one chain

class Launch:
    """The launcher JVM playing one flow; its flow-say lines as they come."""

    def __init__(self, command, environment, log_path):
        environment = dict(environment, QORTRAVEL_LAUNCHED_AT="%.6f" % time.time())
        self.log = open(log_path, "w", encoding="utf-8")
        self.process = subprocess.Popen(command, env=environment, stdout=subprocess.PIPE, stderr=self.log,
                                        preexec_fn=run_app.die_with_parent)
        self.said = []
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.process.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            self.log.write(line + "\n")
            if line.startswith("flow-say "):
                with self.changed:
                    self.said.append(line[len("flow-say "):])
                    self.changed.notify_all()
        with self.changed:
            self.changed.notify_all()

    def wait_for_line(self, count, deadline):
        """True once `count` lines were said; false when the process ended or the time ran out first."""
        with self.changed:
            while len(self.said) < count:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    return False
                self.changed.wait(0.05)
            return True

    def finish(self, kill):
        if kill:
            self.process.send_signal(signal.SIGKILL)
        try:
            status = self.process.wait(max(1.0, ROUND_WALL_LIMIT))
        except subprocess.TimeoutExpired:
            self.process.kill()
            status = self.process.wait()
        self.reader.join(5)
        self.log.close()
        return status


class Chain:
    def __init__(self, number, kills, seed, out, build):
        self.number = number
        self.kills_wanted = kills
        self.random = random.Random(seed * 1000 + number)
        self.folder = os.path.join(out, "killtest-app", "chain-%d" % number)
        self.build = build
        self.confirmed = set()
        self.ready = set()  # "logged-in" (the next start logs in by itself), "class-seen"
        self.kills = []  # (round, what the kill hit)
        self.rounds = 0
        self.problems = []

    def run(self):
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        server = run_app.StandIn(os.path.join(self.folder, "server"), test_controls=True)
        try:
            self.controls = Controls(server.port)
            settings = os.path.join(self.folder, "settings.json")
            run_app.write_settings(settings, server.port, self.folder)
            self.environment = run_app.without_session_bus(run_app.environment_for(settings, server.port), self.folder)
            self.db_path = os.path.join(self.folder, "app", "UserData.db")
            while len(self.kills) < self.kills_wanted and not self.problems:
                self.play_round(with_kill=True)
            if not self.problems:
                self.play_round(with_kill=False)
                self.check_settled()
        finally:
            server.stop()

    # ---- a round

    def plan(self, flow):
        flow.login("logged-in" in self.ready, "class-seen" in self.ready)
        flow.upload(lose_answer=False)
        for n in range(self.random.randint(1, 3)):
            kind = self.random.choice(["online", "online", "lost", "offline", "offline"])
            flow.roll_call(kind, "k%d-%d-%d" % (self.number, self.rounds, n))
        if self.random.random() < 0.6:
            flow.upload(lose_answer=self.random.random() < 0.4)

    def play_round(self, with_kill):
        self.controls.drop_faults()  # a fault the last kill left queued would meet the wrong request
        waiting, marked, _ = read_device(self.db_path)
        flow = Flow(waiting, marked, self.controls.locations())
        if with_kill:
            self.plan(flow)
        else:
            flow.login("logged-in" in self.ready, "class-seen" in self.ready)
            flow.upload(lose_answer=False)
        name = "round-%03d" % self.rounds
        flow_path = os.path.join(self.folder, name + ".flow")
        with open(flow_path, "w", encoding="utf-8") as f:
            f.write(flow.text())
        command = run_app.launcher(self.build, ["--flow", flow_path, "--out", os.path.join(self.folder, name),
                                                "--headless"])
        launch = Launch(command, self.environment, os.path.join(self.folder, name + ".log"))
        deadline = time.monotonic() + ROUND_WALL_LIMIT
        killed, hit = False, None
        if with_kill and self.random.random() < SHARE_OF_ANY_INSTANT:
            delay = self.random.uniform(0, LONGEST_ROUND_INSTANT)
            time.sleep(delay)
            killed = launch.process.poll() is None
            hit = "%.2f s after the launch" % delay
        elif with_kill:
            marker = self.random.randint(1, flow.markers)
            delay = self.random.uniform(0, LONGEST_KILL_DELAY)
            if launch.wait_for_line(marker, deadline):
                time.sleep(delay)
                killed = launch.process.poll() is None
                hit = "%.2f s after \"%s\"" % (delay, launch.said[marker - 1])
        else:
            launch.wait_for_line(10 ** 9, deadline)
        status = launch.finish(kill=killed)
        for line in launch.said:
            if line.startswith("confirmed "):
                self.confirmed.add(line[len("confirmed "):])
            if line.startswith("ready "):
                self.ready.add(line[len("ready "):])
        self.rounds += 1
        if "logged-in" not in self.ready:
            # Killed in the first login: whether it was remembered cannot be told from outside, and
            # nothing is at stake before it; the next round starts on fresh data.
            for part in ("app", "config"):
                shutil.rmtree(os.path.join(self.folder, part), ignore_errors=True)
        if killed:
            last = launch.said[-1] if launch.said else ""
            self.kills.append((name, hit, last, hot_journal(self.db_path)))
        elif status != 0:
            self.problems.append("%s: the flow ended with status %s (see %s.log)" % (name, status,
                                                                                    os.path.join(self.folder, name)))
            return
        self.check(name + (" after the kill %s" % hit if killed else ""))

    # ---- the checks

    def check(self, when):
        waiting, marked, integrity = read_device(self.db_path)
        held = self.controls.locations()
        if integrity != "ok":
            self.problems.append("%s: PRAGMA integrity_check of UserData.db: %s" % (when, integrity))
        device = {}
        for key, location, sent_at in waiting:
            device.setdefault(location, []).append((key, sent_at))
        for location, times in held.items():
            if location.startswith("k") and len(times) > 1:
                self.problems.append("DOUBLED: %s: the stand-in holds %s %d times" % (when, location, len(times)))
        for location, keys in device.items():
            if len(keys) > 1:
                self.problems.append("DOUBLED: %s: %s waits on the device %d times" % (when, location, len(keys)))
        for location in sorted(self.confirmed):
            on_server = len(held.get(location, []))
            keys = device.get(location, [])
            if on_server + len(keys) == 0:
                self.problems.append("LOST: %s: confirmed %s is neither on the stand-in nor on the device"
                                     % (when, location))
            elif on_server == 1 and len(keys) == 1 and not self.cannot_go_twice(keys[0], marked, held[location]):
                self.problems.append("DOUBLED: %s: confirmed %s is on the stand-in and waits on the device "
                                     "unmarked, to be sent as another roll call" % (when, location))

    @staticmethod
    def cannot_go_twice(waiting, marked, times):
        """A copy that waits beside the stand-in's own is asked about, or goes up as the identical roll call."""
        key, when = waiting
        return key in marked or when in times

    def check_settled(self):
        waiting, _, _ = read_device(self.db_path)
        held = self.controls.locations()
        if waiting:
            self.problems.append("after the last upload still waiting: %s" % [loc for _, loc, _ in waiting])
        for location in sorted(self.confirmed):
            if len(held.get(location, [])) != 1:
                self.problems.append("%s: confirmed %s is on the stand-in %d times after the last upload"
                                     % ("LOST" if location not in held else "DOUBLED", location,
                                        len(held.get(location, []))))


# ---------------------------------------------------------------- the whole run

def hit_kind(said):
    """What a kill instant hit, by the line said last before it."""
    words = said.split()
    if not words:
        return "in start-up or login, before any line"
    if words[0] == "ready":
        return "after the login or the class's first look"
    if words[0] == "confirmed":
        return "after a confirmation (leaving the screen, the next roll call)"
    return {"online": "in an online submission, before its confirmation",
            "lost": "in an online submission whose answer is lost, before its confirmation",
            "keep": "while keeping a lost answer's roll call on the device",
            "offline": "in an offline save, before its confirmation",
            "upload": "in an upload",
            "same": "in an upload, answering \"Already on the server?\""}[words[1]]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--kills", type=int, default=50)
    parser.add_argument("--chains", type=int, default=5)
    parser.add_argument("--seed", type=int, default=int(time.time()))
    args = parser.parse_args(argv)
    out = run_app.from_root(os.environ.get("QORTRAVEL_OUT") or "out")
    build = run_app.from_root(os.environ.get("QORTRAVEL_BUILD") or "build")
    chains_count = max(1, min(args.chains, args.kills))
    shares = [args.kills // chains_count + (1 if n < args.kills % chains_count else 0) for n in range(chains_count)]
    chains = [Chain(n, shares[n], args.seed, out, build) for n in range(chains_count)]
    started = time.monotonic()
    print("killtest-app: %d kills in %d chains, seed %d" % (args.kills, chains_count, args.seed), flush=True)
    errors = []

    def run(chain):
        try:
            chain.run()
        except Exception as e:  # a chain that breaks is reported with the others
            errors.append("chain %d: %r" % (chain.number, e))

    threads = [threading.Thread(target=run, args=(chain,)) for chain in chains]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    kinds = {}
    in_commit = 0
    for chain in chains:
        for name, hit, last, journal in chain.kills:
            print("chain %d %s: killed %s; the last line said: %s%s" % (
                chain.number, name, hit, last or "nothing", "; inside a commit (journal left)" if journal else ""))
            in_commit += journal
            kind = hit_kind(last)
            kinds[kind] = kinds.get(kind, 0) + 1
    kills = sum(len(chain.kills) for chain in chains)
    confirmed = sum(len(chain.confirmed) for chain in chains)
    rounds = sum(chain.rounds for chain in chains)
    print("killtest-app: %d kills in %d rounds, %d roll calls confirmed, %.1f s of wall time"
          % (kills, rounds, confirmed, time.monotonic() - started))
    for kind, count in sorted(kinds.items()):
        print("  %3d kills %s" % (count, kind))
    print("  %3d of them inside a commit of UserData.db (a journal left for the next start)" % in_commit)
    problems = errors + [p for chain in chains for p in chain.problems]
    for problem in problems:
        print("killtest-app: chain problem: %s" % problem, file=sys.stderr)
    if kills < args.kills and not problems:
        problems.append("only %d kills" % kills)
    print("killtest-app: %s" % ("FAILED" if problems else "passed"), flush=True)
    return 1 if problems else 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, run_app.end_on_signal)
    sys.exit(main(sys.argv[1:]))
