"""The school platform's data in one SQLite file.

One connection is shared by all request threads behind a lock: the stand-in
serves one phone or one test at a time, so simplicity wins over concurrency.
"""
import hashlib
import hmac
import json
import re
import secrets
import sqlite3
import threading
import time

import demo

SCHEMA = """
CREATE TABLE IF NOT EXISTS school (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    name_en TEXT NOT NULL DEFAULT '',
    address TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS teacher (
    id INTEGER PRIMARY KEY,
    school_id INTEGER NOT NULL REFERENCES school(id),
    login TEXT NOT NULL UNIQUE COLLATE NOCASE,
    name TEXT NOT NULL,
    name_en TEXT NOT NULL DEFAULT '',
    role INTEGER NOT NULL DEFAULT 1,
    is_disabled INTEGER NOT NULL DEFAULT 0,
    avatar TEXT NOT NULL DEFAULT '',
    pw_salt TEXT NOT NULL,
    pw_hash TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS class (
    id INTEGER PRIMARY KEY,
    school_id INTEGER NOT NULL REFERENCES school(id),
    class_name TEXT NOT NULL,
    group_name TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS class_teacher (
    class_id INTEGER NOT NULL REFERENCES class(id),
    teacher_id INTEGER NOT NULL REFERENCES teacher(id),
    PRIMARY KEY (class_id, teacher_id)
);
CREATE TABLE IF NOT EXISTS tourist (
    id INTEGER PRIMARY KEY,
    class_id INTEGER NOT NULL REFERENCES class(id),
    position INTEGER NOT NULL,
    name TEXT NOT NULL,
    remark TEXT NOT NULL DEFAULT '',
    gender INTEGER NOT NULL DEFAULT 0,
    is_disable INTEGER NOT NULL DEFAULT 0,
    uuid TEXT NOT NULL DEFAULT '',
    major TEXT NOT NULL DEFAULT '',
    minor TEXT NOT NULL DEFAULT '',
    code TEXT NOT NULL DEFAULT '',
    device_id TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS checkin (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    teacher_id INTEGER NOT NULL REFERENCES teacher(id),
    class_id INTEGER NOT NULL REFERENCES class(id),
    time INTEGER NOT NULL,
    location TEXT NOT NULL,
    received INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS checkin_status (
    checkin_id INTEGER NOT NULL REFERENCES checkin(id),
    tourist_id INTEGER NOT NULL,
    present INTEGER NOT NULL,
    position INTEGER NOT NULL,
    PRIMARY KEY (checkin_id, tourist_id)
);
CREATE INDEX IF NOT EXISTS checkin_by_time ON checkin(time);
CREATE TABLE IF NOT EXISTS session (
    token TEXT PRIMARY KEY,
    teacher_id INTEGER NOT NULL REFERENCES teacher(id),
    created INTEGER NOT NULL
);
"""

TABLES = ["session", "checkin_status", "checkin", "tourist", "class_teacher", "class", "teacher", "school"]

_MD5_HEX = re.compile(r"^[0-9a-f]{32}$")


class StoreError(Exception):
    """A request the data cannot satisfy; its text goes back to the app as "error"."""


def md5_hex(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def password_record(password):
    """Salted hash of the password's MD5 digest.

    Accounts log in either with the password as typed or with its MD5 digest
    (the app picks by account type), so what is kept must let both be checked;
    hashing the digest does, without keeping the password itself.
    """
    salt = secrets.token_hex(8)
    return salt, hashlib.sha256((salt + md5_hex(password)).encode("ascii")).hexdigest()


def password_matches(salt, stored, candidate):
    def check(digest):
        mine = hashlib.sha256((salt + digest).encode("ascii")).hexdigest()
        return hmac.compare_digest(mine, stored)

    if check(md5_hex(candidate)):
        return True
    return bool(_MD5_HEX.match(candidate)) and check(candidate)


def local_day_bounds(date_text):
    """[start, end) in seconds of the local day "YYYY-MM-DD" (leading zeros optional)."""
    m = re.fullmatch(r"\s*(\d{4})-(\d{1,2})-(\d{1,2})\s*", date_text or "")
    if not m:
        raise StoreError("bad date")
    y, mo, d = (int(g) for g in m.groups())
    if not (1 <= mo <= 12 and 1 <= d <= 31):
        raise StoreError("bad date")
    start = int(time.mktime((y, mo, d, 0, 0, 0, 0, 0, -1)))
    end = int(time.mktime((y, mo, d + 1, 0, 0, 0, 0, 0, -1)))
    return start, end


class Store:
    def __init__(self, path):
        self._db = sqlite3.connect(path, check_same_thread=False, isolation_level=None)
        self._db.row_factory = sqlite3.Row
        self._lock = threading.RLock()
        with self._lock:
            self._db.execute("PRAGMA foreign_keys = ON")
            self._db.executescript(SCHEMA)

    def close(self):
        with self._lock:
            self._db.close()

    # --- helpers -------------------------------------------------------------

    def _all(self, sql, args=()):
        with self._lock:
            return self._db.execute(sql, args).fetchall()

    def _one(self, sql, args=()):
        with self._lock:
            return self._db.execute(sql, args).fetchone()

    def _transaction(self, work):
        with self._lock:
            self._db.execute("BEGIN IMMEDIATE")
            try:
                result = work(self._db)
            except BaseException:
                self._db.execute("ROLLBACK")
                raise
            self._db.execute("COMMIT")
            return result

    # --- demo data -----------------------------------------------------------

    def is_empty(self):
        return self._one("SELECT COUNT(*) AS n FROM school")["n"] == 0

    def seed_demo(self, replace=False):
        """Creates the demo school; with replace, wipes whatever was there first."""
        def work(db):
            if replace:
                for table in TABLES:
                    db.execute("DELETE FROM %s" % table)
                db.execute("DELETE FROM sqlite_sequence WHERE name = 'checkin'")
            s = demo.SCHOOL
            db.execute("INSERT INTO school (id, name, name_en, address) VALUES (?, ?, ?, ?)",
                       (s["id"], s["name"], s["name_en"], s["address"]))
            for tid, login, password, name, name_en, role, disabled, avatar, classes in demo.TEACHERS:
                salt, digest = password_record(password)
                db.execute("INSERT INTO teacher (id, school_id, login, name, name_en, role, is_disabled,"
                           " avatar, pw_salt, pw_hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           (tid, s["id"], login, name, name_en, role, disabled, avatar, salt, digest))
            for cid, class_name, group_name, _major, _first, _members in demo.CLASSES:
                db.execute("INSERT INTO class (id, school_id, class_name, group_name) VALUES (?, ?, ?, ?)",
                           (cid, s["id"], class_name, group_name))
            for tid, *_rest, classes in demo.TEACHERS:
                for cid in classes:
                    db.execute("INSERT INTO class_teacher (class_id, teacher_id) VALUES (?, ?)", (cid, tid))
            for t in demo.tourists():
                db.execute("INSERT INTO tourist (id, class_id, position, name, remark, gender, is_disable,"
                           " uuid, major, minor, code, device_id)"
                           " VALUES (:id, :class_id, :position, :name, :remark, :gender, :is_disable,"
                           " :uuid, :major, :minor, :code, :device_id)", t)
            now = int(time.time())
            for teacher_id, class_id, when, location, statuses in demo.checkins(now):
                self._insert_checkin(db, teacher_id, class_id, when, location, statuses, now)
        self._transaction(work)

    # --- accounts and sessions -------------------------------------------------

    def teacher_by_login(self, login):
        return self._one("SELECT * FROM teacher WHERE login = ?", (login,))

    def teacher_by_id(self, teacher_id):
        return self._one("SELECT * FROM teacher WHERE id = ?", (teacher_id,))

    def tourist_by_id(self, tourist_id):
        return self._one("SELECT * FROM tourist WHERE id = ?", (tourist_id,))

    def school_by_id(self, school_id):
        return self._one("SELECT * FROM school WHERE id = ?", (school_id,))

    def avatar_names(self):
        return {row["avatar"] for row in self._all("SELECT avatar FROM teacher WHERE avatar != ''")}

    def check_login(self, login, password):
        """The teacher row when login and password match (suspended accounts included), else None."""
        teacher = self.teacher_by_login(login)
        if teacher is None or not password_matches(teacher["pw_salt"], teacher["pw_hash"], password):
            return None
        return teacher

    def create_session(self, teacher_id):
        token = secrets.token_urlsafe(24)
        with self._lock:
            self._db.execute("INSERT INTO session (token, teacher_id, created) VALUES (?, ?, ?)",
                             (token, teacher_id, int(time.time())))
        return token

    def session_teacher(self, token):
        if not token:
            return None
        row = self._one("SELECT teacher_id FROM session WHERE token = ?", (token,))
        return row["teacher_id"] if row else None

    def delete_session(self, token):
        with self._lock:
            self._db.execute("DELETE FROM session WHERE token = ?", (token,))

    def clear_sessions(self):
        with self._lock:
            self._db.execute("DELETE FROM session")

    # --- classes and tourists ------------------------------------------------

    def class_by_id(self, class_id):
        return self._one("SELECT * FROM class WHERE id = ?", (class_id,))

    def classes_of_teacher(self, teacher_id):
        return self._all(
            "SELECT c.*, (SELECT COUNT(*) FROM tourist t WHERE t.class_id = c.id) AS members"
            " FROM class c JOIN class_teacher ct ON ct.class_id = c.id"
            " WHERE ct.teacher_id = ? ORDER BY c.id", (teacher_id,))

    def teaches(self, teacher_id, class_id):
        return self._one("SELECT 1 FROM class_teacher WHERE teacher_id = ? AND class_id = ?",
                         (teacher_id, class_id)) is not None

    def tourists_of_class(self, class_id):
        return self._all("SELECT * FROM tourist WHERE class_id = ? ORDER BY position, id", (class_id,))

    def generate_codes(self, tourist_ids):
        """Fresh codes for the known ids, unique among every code in use; nothing is stored.

        The teacher sees the codes first and keeps them only by saving the members.
        """
        with self._lock:
            used = {row["code"] for row in self._db.execute("SELECT code FROM tourist")}
            known = {row["id"] for row in self._db.execute("SELECT id FROM tourist")}
        codes = {}
        for tid in tourist_ids:
            if tid not in known or str(tid) in codes:
                continue
            while True:
                code = "%04X" % secrets.randbelow(0x10000)
                if code not in used:
                    used.add(code)
                    break
            codes[str(tid)] = code
        return codes

    def update_tourists(self, updates):
        """updates: [(tourist id, {field: value})]; all or nothing."""
        def work(db):
            for tid, fields in updates:
                if db.execute("SELECT 1 FROM tourist WHERE id = ?", (tid,)).fetchone() is None:
                    raise StoreError("unknown tourist %d" % tid)
                for column, value in fields.items():
                    db.execute("UPDATE tourist SET %s = ? WHERE id = ?" % column, (value, tid))
            return len(updates)
        return self._transaction(work)

    # --- roll calls ----------------------------------------------------------

    @staticmethod
    def _insert_checkin(db, teacher_id, class_id, when, location, statuses, received):
        cur = db.execute("INSERT INTO checkin (teacher_id, class_id, time, location, received)"
                         " VALUES (?, ?, ?, ?, ?)", (teacher_id, class_id, when, location, received))
        checkin_id = cur.lastrowid
        for position, (tid, present) in enumerate(statuses):
            db.execute("INSERT INTO checkin_status (checkin_id, tourist_id, present, position)"
                       " VALUES (?, ?, ?, ?)", (checkin_id, tid, 1 if present else 0, position))
        return checkin_id

    def submit_checkin(self, teacher_id, class_id, when, location, statuses):
        """Stores a roll call; returns (id, duplicate).

        A phone that lost the reply to an accepted upload sends the same roll call
        again; an identical roll call (teacher, class, time, location, every
        member's state) is recognised and not stored twice.
        """
        def work(db):
            teacher = db.execute("SELECT * FROM teacher WHERE id = ?", (teacher_id,)).fetchone()
            if teacher is None:
                raise StoreError("unknown teacher %d" % teacher_id)
            if teacher["is_disabled"]:
                raise StoreError("teacher %d may not submit roll calls" % teacher_id)
            if db.execute("SELECT 1 FROM class WHERE id = ?", (class_id,)).fetchone() is None:
                raise StoreError("unknown class %d" % class_id)
            if db.execute("SELECT 1 FROM class_teacher WHERE teacher_id = ? AND class_id = ?",
                          (teacher_id, class_id)).fetchone() is None:
                raise StoreError("class %d is not assigned to teacher %d" % (class_id, teacher_id))
            members = {row["id"] for row in
                       db.execute("SELECT id FROM tourist WHERE class_id = ?", (class_id,))}
            for tid, _present in statuses:
                if tid not in members:
                    raise StoreError("student %d is not in class %d" % (tid, class_id))
            wanted = [(tid, 1 if present else 0) for tid, present in statuses]
            for row in db.execute("SELECT id FROM checkin WHERE teacher_id = ? AND class_id = ?"
                                  " AND time = ? AND location = ?",
                                  (teacher_id, class_id, when, location)).fetchall():
                have = [(r["tourist_id"], r["present"]) for r in db.execute(
                    "SELECT tourist_id, present FROM checkin_status WHERE checkin_id = ?"
                    " ORDER BY position", (row["id"],))]
                if have == wanted:
                    return row["id"], True
            return self._insert_checkin(db, teacher_id, class_id, when, location, statuses,
                                        int(time.time())), False
        return self._transaction(work)

    def checkin_counts(self, date_text, school_id, teacher_id):
        start, end = local_day_bounds(date_text)
        return self._all(
            "SELECT c.id AS class_id, c.class_name, c.group_name, COUNT(k.id) AS count"
            " FROM checkin k JOIN class c ON c.id = k.class_id"
            " WHERE k.time >= ? AND k.time < ? AND c.school_id = ? AND k.teacher_id = ?"
            " GROUP BY c.id ORDER BY c.id", (start, end, school_id, teacher_id))

    def checkin_details(self, date_text, class_id):
        """The roll calls of the class on the local day, oldest first, with their members."""
        start, end = local_day_bounds(date_text)
        with self._lock:
            rows = self._db.execute(
                "SELECT k.*, t.name AS handler FROM checkin k JOIN teacher t ON t.id = k.teacher_id"
                " WHERE k.class_id = ? AND k.time >= ? AND k.time < ? ORDER BY k.time, k.id",
                (class_id, start, end)).fetchall()
            result = []
            for row in rows:
                members = self._db.execute(
                    "SELECT s.tourist_id, s.present, t.name, t.gender FROM checkin_status s"
                    " LEFT JOIN tourist t ON t.id = s.tourist_id"
                    " WHERE s.checkin_id = ? ORDER BY s.position", (row["id"],)).fetchall()
                result.append((row, members))
            return result

    def dump(self):
        """The whole data set as plain JSON-able values (for tests and debugging)."""
        out = {}
        with self._lock:
            for table in reversed(TABLES):
                if table == "session":
                    continue
                rows = self._db.execute("SELECT * FROM %s" % table).fetchall()
                out[table] = [{k: r[k] for k in r.keys() if k not in ("pw_salt", "pw_hash")} for r in rows]
        return json.loads(json.dumps(out))
