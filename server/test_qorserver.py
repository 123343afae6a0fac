"""Self-test of the school-platform stand-in: python3 -m unittest -v test_qorserver

Starts the real server in a subprocess on a free port (HTTP, and HTTPS with a
throw-away test authority made by openssl), and checks every endpoint against
the demo data, the login signature, cookies, the test controls and every fault.
"""
import base64
import gzip
import hashlib
import http.client
import json
import os
import re
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import zlib
from urllib.parse import quote

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import testca  # noqa: E402

API_KEY = "selftest-api-key-19"
DEMO_LOGIN, DEMO_PASSWORD = "teacher01", "qor2024"


class Running:
    """One server process; .port once it has said it listens."""

    def __init__(self, workdir, name, *extra, quiet=True):
        self.db = os.path.join(workdir, name + ".db")
        self.log_path = os.path.join(workdir, name + ".log")
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "qorserver.py"), "--port", "0", "--db", self.db,
             "--seed", "demo", "--settings", os.path.join(workdir, "settings.json"),
             *(["--quiet"] if quiet else []), *extra],
            stdout=subprocess.PIPE, stderr=self.log)
        line = self.proc.stdout.readline().decode()
        m = re.fullmatch(r"listening on (https?)://127\.0\.0\.1:(\d+)\n", line)
        if not m:
            self.stop()
            raise RuntimeError("server did not start: %r" % line)
        self.scheme, self.port = m.group(1), int(m.group(2))

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()
        self.log.close()


def setUpModule():
    global WORK, PLAIN
    WORK = tempfile.mkdtemp(prefix="qorserver-test-")
    with open(os.path.join(WORK, "settings.json"), "w") as f:
        json.dump({"api_key": API_KEY}, f)
    PLAIN = Running(WORK, "plain", "--test-controls")


def tearDownModule():
    PLAIN.stop()
    shutil.rmtree(WORK, ignore_errors=True)


def request(method, path, body=None, headers=None, server=None, context=None, host=None):
    """(status, headers as a list, body bytes) of one request on a fresh connection."""
    server = server or PLAIN
    if server.scheme == "https":
        conn = http.client.HTTPSConnection("127.0.0.1", server.port, timeout=10, context=context)
    else:
        conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
    try:
        all_headers = dict(headers or {})
        if host:
            all_headers["Host"] = host
        if isinstance(body, str):
            body = body.encode("utf-8")
        if body is not None:
            all_headers.setdefault("Content-Type", "application/x-www-form-urlencoded")
        conn.request(method, path, body, all_headers)
        reply = conn.getresponse()
        return reply.status, reply.getheaders(), reply.read()
    finally:
        conn.close()


def post(path, body="", **kw):
    return request("POST", path, body, **kw)


def api(action, body="", **kw):
    status, headers, data = post("/api/api2/" + action, body, **kw)
    return status, json.loads(data.decode("utf-8"))


def control(name, value=None, method="POST"):
    status, _, data = request(method, "/__test__/" + name,
                              None if value is None else json.dumps(value),
                              {"Content-Type": "application/json"})
    return status, json.loads(data.decode("utf-8"))


def header(headers, name):
    return [v for k, v in headers if k.lower() == name.lower()]


def signature(login, password, key=API_KEY):
    digest = hashlib.md5(("login=%s&password=%s&key=%s" % (login, password, key)).encode()).hexdigest()
    return base64.urlsafe_b64encode(digest.encode()).decode()


def login_body(login, password, sign):
    b64 = lambda t: base64.urlsafe_b64encode(t.encode()).decode()  # noqa: E731
    return "login=%s&password=%s&sign=%s" % (quote(b64(login), safe=""), quote(b64(password), safe=""),
                                             quote(sign, safe=""))


def today():
    return time.strftime("%Y-%m-%d")


class Case(unittest.TestCase):
    def setUp(self):
        status, _ = control("reset", {"data": True})
        self.assertEqual(status, 200)


class ApiActions(Case):
    def test_class_list(self):
        status, classes = api("getUserClassList", "user_id=7")
        self.assertEqual(status, 200)
        self.assertEqual([c["class_id"] for c in classes], ["12", "13", "14"])
        self.assertEqual([c["member_count"] for c in classes], ["8", "24", "40"])
        self.assertTrue(all(isinstance(c["group_name"], str) and c["group_name"] for c in classes))
        self.assertEqual(api("getUserClassList", "user_id=8")[1][0]["class_id"], "13")
        self.assertEqual(api("getUserClassList", "user_id=4242")[1], [])
        self.assertEqual(api("getUserClassList", "")[1], {"success": False, "error": "missing user_id"})

    def test_tourist_info(self):
        for class_id, size in ((12, 8), (13, 24), (14, 40)):
            _, reply = api("getTouristInfoByClassId", "class_id=%d" % class_id)
            self.assertIs(reply["success"], True)
            self.assertEqual(len(reply["tourists"]), size)
            for t in reply["tourists"]:
                self.assertEqual(set(t), {"user_id", "name", "desc", "gender", "is_disable", "code", "device_id"})
                self.assertTrue(t["user_id"].isdigit() and t["gender"] in ("1", "2"))
                self.assertIsInstance(t["is_disable"], int)
                self.assertRegex(t["code"], r"^[0-9A-F]{4}$")
        _, reply = api("getTouristInfoByClassId", "class_id=14")
        disabled = [t["user_id"] for t in reply["tourists"] if t["is_disable"] == 1]
        self.assertEqual(disabled, ["340"])
        self.assertIs(api("getTouristInfoByClassId", "class_id=99")[1]["success"], False)

    def test_student_list(self):
        ids = set()
        for class_id, size in ((12, 8), (13, 24), (14, 40)):
            _, members = api("getStudentListByClassId", "classid=%d" % class_id)
            self.assertEqual(len(members), size)
            for m in members:
                self.assertTrue(all(isinstance(m[k], str) for k in ("id", "uuid", "major", "minor")))
                ids.add("%s:%s:%s" % (m["uuid"], m["major"], m["minor"]))
        self.assertEqual(len(ids), 72)
        self.assertIn("fda50693-a4e2-4fb1-afcf-c6eb07647825:10001:1", ids)

    def test_records_of_a_fixed_day(self):
        _, counts = api("getTouristCheckInList", "date=2016-05-04&school_id=3&user_id=7")
        self.assertEqual([(c["class_id"], c["count"]) for c in counts], [("12", "2"), ("13", "1")])
        self.assertEqual(counts[0]["class_name"], "六年甲班")
        _, details = api("getTouristCheckInDetail", "date=2016-05-04&class_id=12")
        self.assertEqual(len(details), 2)
        info = details[0]["checkin_info"]
        self.assertEqual((info["checkin_time"], info["checkin_result"], info["checkin_handler"]),
                         ("09:05", "6/8", "陳美玲"))
        self.assertEqual(details[1]["checkin_info"]["location"], "Zoo & Park 企鵝館")
        students = details[0]["student_info"]
        self.assertEqual([s["student_id"] for s in students["notattend"]], ["107", "108"])
        self.assertEqual(set(students["attend"][0]), {"student_id", "student_name", "gender"})
        self.assertEqual(api("getTouristCheckInList", "date=2016-05-05&school_id=3&user_id=7")[1], [])
        self.assertIs(api("getTouristCheckInDetail", "date=yesterday&class_id=12")[1]["success"], False)

    def test_submit_then_read_back(self):
        now = int(time.time())
        body = ("teacher_id=7&class_id=12&time=%d&location=%s&student_status[101]=1"
                "&student_status[102]=1&student_status[103]=0" % (now, quote("Zoo & Park \"A\"", safe="")))
        _, reply = api("submitTouristCheckIn", body)
        self.assertIs(reply["success"], True)
        self.assertNotIn("duplicate", reply)
        _, again = api("submitTouristCheckIn", body)
        self.assertEqual((again["checkin_id"], again["duplicate"]), (reply["checkin_id"], True))
        day = time.strftime("%Y-%m-%d", time.localtime(now))
        _, counts = api("getTouristCheckInList", "date=%s&school_id=3&user_id=7" % day)
        self.assertIn({"class_id": "12", "class_name": "六年甲班", "group_name": "六甲 動物園校外教學",
                       "count": "1"}, counts)
        _, details = api("getTouristCheckInDetail", "date=%s&class_id=12" % day)
        mine = [d for d in details if d["checkin_info"]["checkin_id"] == reply["checkin_id"]][0]
        self.assertEqual(mine["checkin_info"]["location"], "Zoo & Park \"A\"")
        self.assertEqual(mine["checkin_info"]["checkin_result"], "2/3")
        self.assertEqual([s["student_id"] for s in mine["student_info"]["attend"]], ["101", "102"])

    def test_submit_refusals(self):
        base = "teacher_id=%d&class_id=%d&time=1462323900&location=x"
        _, empty = api("submitTouristCheckIn", base % (7, 12))
        self.assertIs(empty["success"], True)  # a roll call of nobody is still a roll call
        for body, why in ((base % (8, 12), "not assigned"), (base % (7, 12) + "&student_status[201]=1", "not in"),
                          (base % (4242, 12), "unknown teacher"), ("teacher_id=7&class_id=12&time=soon", "bad time"),
                          (base % (7, 12) + "&student_status[101]=2", "bad state")):
            _, reply = api("submitTouristCheckIn", body)
            self.assertIs(reply["success"], False, body)
            self.assertIn(why, reply["error"])

    def test_generated_codes(self):
        _, reply = api("genTouristCode", "tourist_user_ids=" + quote("[101,102,103,999]"))
        codes = reply["user_codes"]
        self.assertEqual(sorted(codes), ["101", "102", "103"])
        self.assertTrue(all(re.fullmatch(r"[0-9A-F]{4}", c) for c in codes.values()))
        self.assertEqual(len(set(codes.values())), 3)
        _, plain = api("genTouristCode", "tourist_user_ids=[101]")
        self.assertEqual(list(plain["user_codes"]), ["101"])
        self.assertEqual(api("genTouristCode", "tourist_user_ids=[]")[1], {"success": True, "user_codes": {}})
        self.assertIs(api("genTouristCode", "tourist_user_ids=nonsense")[1]["success"], False)
        _, info = api("getTouristInfoByClassId", "class_id=12")
        self.assertNotIn(info["tourists"][0]["code"], codes.values())  # generating stores nothing

    def test_set_tourist_info(self):
        first = json.dumps({"name": "Ann & \"Bo\"", "desc": "back\\slash", "gender": "2", "code": "0A1B",
                            "is_disable": 1}, ensure_ascii=False)
        second = '{"name":"王大明","desc":"","gender":"1","code":"BEEF","is_disable":0}'
        body = "tourists_info[101]=%s&tourists_info[102]=%s" % (quote(first), second)
        _, reply = api("setTouristInfo", body)
        self.assertEqual(reply, {"success": True, "updated": 2})
        _, info = api("getTouristInfoByClassId", "class_id=12")
        t101, t102 = info["tourists"][0], info["tourists"][1]
        self.assertEqual((t101["name"], t101["desc"], t101["gender"], t101["code"], t101["is_disable"]),
                         ("Ann & \"Bo\"", "back\\slash", "2", "0A1B", 1))
        self.assertEqual((t102["name"], t102["code"]), ("王大明", "BEEF"))
        _, refused = api("setTouristInfo", "tourists_info[101]=%s&tourists_info[999]=%s" % (second, second))
        self.assertIs(refused["success"], False)
        _, info = api("getTouristInfoByClassId", "class_id=12")
        self.assertEqual(info["tourists"][0]["name"], "Ann & \"Bo\"")  # all or nothing
        self.assertIs(api("setTouristInfo", "")[1]["success"], False)
        self.assertIs(api("setTouristInfo", "tourists_info[101]=[1]")[1]["success"], False)

    def test_unknown_action_and_path(self):
        status, reply = api("noSuchAction")
        self.assertEqual((status, reply["success"]), (404, False))
        status, _, body = request("GET", "/nowhere")
        self.assertEqual(status, 404)
        self.assertTrue(body.startswith(b"<html>"))


class SchoolPlatform(Case):
    def read(self, action, query, **kw):
        # As the app sends them: the query in the URL and again, with its "?", as the body.
        status, headers, data = post("/api/api2/%s?%s" % (action, query), "?" + query, **kw)
        return status, headers, json.loads(data.decode("utf-8"))

    def test_login_flow(self):
        _, headers, login = self.read("login", "loginname=%s&password=%s" % (DEMO_LOGIN, DEMO_PASSWORD))
        self.assertIs(login["success"], True)
        self.assertEqual((login["userid"], login["role"]), ("7", "1"))
        cookie = header(headers, "Set-Cookie")[0]
        self.assertRegex(cookie, r"^QTSESSION=[\w-]+; Path=/; HttpOnly$")
        _, _, user = self.read("getStudentById", "id=" + login["userid"])
        self.assertEqual(user["name"], "陳美玲")
        self.assertEqual(user["avatar"], "http://127.0.0.1:%d/avatars/teacher07.png" % PLAIN.port)
        status, headers, picture = request("GET", "/avatars/teacher07.png")
        self.assertEqual((status, header(headers, "Content-Type")), (200, ["image/png"]))
        self.assertTrue(picture.startswith(b"\x89PNG\r\n\x1a\n"))
        _, _, school = self.read("GetSchoolInfoByUserToken", "user_token=" + DEMO_LOGIN)
        self.assertEqual((school["id"], school["school_name"]), ("3", "臺北市立星河國民小學"))

    def test_refusals(self):
        _, _, wrong = self.read("login", "loginname=teacher01&password=nope")
        self.assertIs(wrong["success"], False)
        _, _, suspended = self.read("login", "loginname=suspended01&password=qor2024")
        self.assertIs(suspended["success"], False)
        self.assertNotIn("name", self.read("getStudentById", "id=4242")[2])
        self.assertNotIn("id", self.read("GetSchoolInfoByUserToken", "user_token=nobody")[2])
        status, _, _ = request("GET", "/avatars/nobody.png")
        self.assertEqual(status, 404)

    def test_fields_from_the_body_when_the_url_has_none(self):
        _, _, data = post("/api/api2/login", "?loginname=teacher01&password=qor2024")
        self.assertIs(json.loads(data)["success"], True)
        _, _, data = post("/api/api2/getStudentById?id=101", "?id=7")
        self.assertEqual(json.loads(data)["name"], "王小明")  # the URL's query counts

    def test_member_by_id_and_md5_password(self):
        self.assertEqual(self.read("getStudentById", "id=205")[2]["name"], "Olivia Chang")
        md5 = hashlib.md5(DEMO_PASSWORD.encode()).hexdigest()
        self.assertIs(self.read("login", "loginname=TEACHER01&password=" + md5)[2]["success"], True)


class AccountEndpoints(Case):
    def php_login(self, login, password, sign=None):
        sign = signature(login, password) if sign is None else sign
        status, headers, data = post("/qorpublic/velumix/login.php", login_body(login, password, sign))
        return status, headers, json.loads(data)

    def test_signature_checked(self):
        _, headers, ok = self.php_login(DEMO_LOGIN, DEMO_PASSWORD)
        self.assertEqual((ok["code"], ok["uin"]), (0, 7))
        self.assertTrue(header(headers, "Set-Cookie")[0].startswith("QTSESSION="))
        md5 = hashlib.md5(DEMO_PASSWORD.encode()).hexdigest()
        self.assertEqual(self.php_login(DEMO_LOGIN, md5)[2]["code"], 0)
        other_key = signature(DEMO_LOGIN, DEMO_PASSWORD, key="another-key-0000019")
        _, headers, bad = self.php_login(DEMO_LOGIN, DEMO_PASSWORD, other_key)
        self.assertEqual(bad["code"], 2)
        self.assertEqual(header(headers, "Set-Cookie"), [])
        self.assertEqual(self.php_login(DEMO_LOGIN, "wrong")[2]["code"], 1)
        self.assertEqual(self.php_login("suspended01", DEMO_PASSWORD)[2]["code"], 4)
        _, _, data = post("/qorpublic/velumix/login.php", "login=%%%%&password=x")
        self.assertEqual(json.loads(data)["code"], 3)
        # Unescaped Base64 ("=" padding and all) reads the same.
        raw = "login=%s&password=%s&sign=%s" % (base64.urlsafe_b64encode(DEMO_LOGIN.encode()).decode(),
                                                base64.urlsafe_b64encode(DEMO_PASSWORD.encode()).decode(),
                                                signature(DEMO_LOGIN, DEMO_PASSWORD))
        self.assertEqual(json.loads(post("/qorpublic/velumix/login.php", raw)[2])["code"], 0)

    def test_session_cookie_and_logout(self):
        _, headers, _ = self.php_login(DEMO_LOGIN, DEMO_PASSWORD)
        cookie = header(headers, "Set-Cookie")[0].split(";")[0]
        api("getUserClassList", "user_id=7", headers={"Cookie": cookie})
        status, _, _ = request("GET", "/qorpublic/velumix/logout.php", headers={"Cookie": cookie})
        self.assertEqual(status, 200)
        api("getUserClassList", "user_id=7", headers={"Cookie": cookie})
        _, seen = control("requests", method="GET")
        sessions = [r["session_user"] for r in seen if r["path"] == "/api/api2/getUserClassList"]
        self.assertEqual(sessions, [7, None])
        logout = [r for r in seen if r["path"].endswith("logout.php")][0]
        self.assertEqual(logout["cookie"], cookie)
        _, headers, data = request("GET", "/qorpublic/velumix/logout.php")
        self.assertIn("Max-Age=0", header(headers, "Set-Cookie")[0])
        self.assertEqual(json.loads(data), {"code": 0})

    def test_time_and_server_type(self):
        _, _, data = request("GET", "/qorpublic/velumix/gettime.php")
        reply = json.loads(data)
        self.assertEqual(reply["code"], 0)
        self.assertLess(abs(reply["time"] - time.time()), 5)
        control("config", {"time_offset": 3600, "server_type": 2})
        self.assertGreater(json.loads(request("GET", "/qorpublic/velumix/gettime.php")[2])["time"],
                           time.time() + 3500)
        self.assertEqual(json.loads(request("GET", "/qorpublic/velumix/getservertype.php")[2]),
                         {"code": 0, "svrtype": 2})


class TestControls(Case):
    def test_recorded_requests(self):
        api("getUserClassList", "user_id=7",
            headers={"Cookie": "QTSESSION=abc; other=1", "Ocp-Apim-Subscription-Key": "sub-key"})
        post("/api/api2/login?loginname=a&password=b", "?loginname=a&password=b")
        status, seen = control("requests", method="GET")
        self.assertEqual(status, 200)
        first, second = seen
        self.assertEqual((first["method"], first["path"], first["body"], first["form"]),
                         ("POST", "/api/api2/getUserClassList", "user_id=7", [["user_id", "7"]]))
        self.assertEqual((first["cookie"], first["subscription_key"]), ("QTSESSION=abc; other=1", "sub-key"))
        self.assertIn(["Ocp-Apim-Subscription-Key", "sub-key"], first["headers"])
        self.assertEqual(base64.b64decode(first["body_b64"]), b"user_id=7")
        self.assertEqual((second["query"], second["body"]), ("loginname=a&password=b", "?loginname=a&password=b"))
        self.assertEqual(control("requests?since=%d" % first["seq"], method="GET")[1][0]["seq"], second["seq"])
        self.assertEqual(len(control("requests?path=/api/api2/login", method="GET")[1]), 1)
        control("reset")
        self.assertEqual(control("requests", method="GET")[1], [])

    def test_echo_takes_any_method(self):
        status, _, data = request("PUT", "/echo/upload", b"\x00\x01raw", {"Content-Type": "application/octet-stream"})
        self.assertEqual((status, json.loads(data)["method"], json.loads(data)["length"]), (200, "PUT", 5))
        self.assertEqual(control("requests", method="GET")[1][0]["body_b64"], base64.b64encode(b"\x00\x01raw").decode())

    def test_data_dump(self):
        _, data = control("data", method="GET")
        self.assertEqual(len(data["tourist"]), 72)
        self.assertNotIn("pw_hash", data["teacher"][0])

    def test_without_test_controls_and_the_log(self):
        server = Running(WORK, "closed", quiet=False)
        try:
            status, _, body = request("GET", "/__test__/requests", server=server)
            self.assertEqual(status, 404)
            self.assertTrue(body.startswith(b"<html>"))
            status, _, _ = request("POST", "/echo", b"x", server=server)
            self.assertEqual(status, 404)
            _, headers, _ = post("/api/api2/login?loginname=teacher01&password=qor2024", "", server=server)
            cookie = header(headers, "Set-Cookie")[0].split(";")[0]
            body = login_body(DEMO_LOGIN, DEMO_PASSWORD, signature(DEMO_LOGIN, DEMO_PASSWORD))
            post("/qorpublic/velumix/login.php", body, server=server, headers={"Cookie": cookie})
        finally:
            server.stop()
        with open(server.log_path, encoding="utf-8") as f:
            log = f.read()
        self.assertIn("POST /api/api2/login 200", log)
        for secret in (DEMO_PASSWORD, cookie.split("=")[1], signature(DEMO_LOGIN, DEMO_PASSWORD)):
            self.assertNotIn(secret, log)


CLASSES = "/api/api2/getUserClassList"


class Faults(Case):
    def fault(self, **wanted):
        wanted.setdefault("path", CLASSES)
        status, reply = control("faults", wanted)
        self.assertEqual(status, 200, reply)

    def classes(self):
        return post(CLASSES, "user_id=7")

    def normal(self):
        return self.classes()[2]

    def test_delay(self):
        self.fault(mode="delay", seconds=0.3)
        start = time.monotonic()
        status, _, body = self.classes()
        self.assertGreaterEqual(time.monotonic() - start, 0.3)
        self.assertEqual((status, json.loads(body)[0]["class_id"]), (200, "12"))

    def test_reset_and_close(self):
        self.fault(mode="reset")
        with self.assertRaises(ConnectionResetError):
            self.classes()
        self.fault(mode="close")
        with self.assertRaises(http.client.RemoteDisconnected):
            self.classes()
        self.assertEqual(self.classes()[0], 200)

    def test_reset_after_acting(self):
        body = "teacher_id=7&class_id=12&time=1462323900&location=lost&student_status[101]=1"
        self.fault(path="/api/api2/submitTouristCheckIn", mode="reset_after")
        with self.assertRaises(ConnectionResetError):
            post("/api/api2/submitTouristCheckIn", body)
        day = time.strftime("%Y-%m-%d", time.localtime(1462323900))
        _, details = api("getTouristCheckInDetail", "date=%s&class_id=12" % day)
        self.assertIn("lost", [d["checkin_info"]["location"] for d in details])
        _, again = api("submitTouristCheckIn", body)
        self.assertIs(again["duplicate"], True)

    def test_html_pages(self):
        for status in (500, 200):
            self.fault(mode="html", status=status)
            got, headers, body = self.classes()
            self.assertEqual(got, status)
            self.assertTrue(body.startswith(b"<html>"))

    def test_gzip(self):
        normal = self.normal()
        self.fault(mode="gzip")
        status, headers, body = self.classes()
        self.assertEqual((status, header(headers, "Content-Encoding")), (200, ["gzip"]))
        self.assertEqual(body[:2], b"\x1f\x8b")
        self.assertEqual(gzip.decompress(body), normal)
        self.fault(mode="gzip_corrupt")
        body = self.classes()[2]
        self.assertEqual(body[:2], b"\x1f\x8b")
        with self.assertRaises((OSError, EOFError, zlib.error)):
            gzip.decompress(body)
        self.fault(mode="gzip_bomb", size=8 * 1024 * 1024)
        body = self.classes()[2]
        self.assertLess(len(body), 64 * 1024)
        self.assertEqual(len(gzip.decompress(body)), 8 * 1024 * 1024)

    def test_error_statuses(self):
        self.fault(mode="json500")
        status, _, body = self.classes()
        self.assertEqual((status, json.loads(body)["success"]), (500, False))
        self.fault(mode="empty404")
        self.assertEqual(self.classes()[0::2], (404, b""))
        for code in ("BlobNotFound", "ResourceNotFound"):
            self.fault(mode="notfound", code=code)
            status, _, body = self.classes()
            self.assertEqual(status, 404)
            self.assertIn(("<Code>%s</Code>" % code).encode(), body)

    def test_big_and_truncated(self):
        self.fault(mode="big", size=3 * 1024 * 1024 + 7)
        body = self.classes()[2]
        self.assertEqual(len(body), 3 * 1024 * 1024 + 7)
        self.assertIs(json.loads(body)["success"], True)
        self.fault(mode="big", size=40000)
        self.assertEqual(len(self.classes()[2]), 40000)
        self.fault(mode="truncate")
        with self.assertRaises(http.client.IncompleteRead):
            self.classes()

    def test_a_class_list_as_long_as_asked(self):
        self.fault(mode="class_list", classes=3)
        self.assertEqual(json.loads(self.classes()[2]), [{"class_id": "1000", "group_name": "Class 1"},
                                                         {"class_id": "1001", "group_name": "Class 2"},
                                                         {"class_id": "1002", "group_name": "Class 3"}])
        self.fault(mode="class_list", classes=2000, name_chars=1500)
        classes = json.loads(self.classes()[2])
        self.assertEqual(len(classes), 2000)
        self.assertEqual({len(c["group_name"]) for c in classes}, {1500})

    def test_member_lists_as_long_as_asked(self):
        self.fault(path="/api/api2/getTouristInfoByClassId", mode="tourist_list", members=3)
        status, _, body = post("/api/api2/getTouristInfoByClassId", "class_id=12")
        self.assertEqual([t["name"] for t in json.loads(body)["tourists"]], ["Member 1", "Member 2", "Member 3"])
        self.fault(path="/api/api2/getStudentListByClassId", mode="student_list", members=2)
        status, _, body = post("/api/api2/getStudentListByClassId", "classid=12")
        self.assertEqual([(s["id"], s["minor"]) for s in json.loads(body)], [("100000", "1"), ("100001", "2")])

    def test_scripted_body(self):
        self.fault(path="/qorpublic/velumix/login.php", mode="body", body={"code": 4})
        self.assertEqual(json.loads(post("/qorpublic/velumix/login.php", "x=1")[2]), {"code": 4})
        self.fault(mode="body", status=503, body="not json", content_type="text/plain",
                   headers={"Retry-After": "1"})
        status, headers, body = self.classes()
        self.assertEqual((status, body, header(headers, "Retry-After")), (503, b"not json", ["1"]))

    def test_counts_and_matching(self):
        self.fault(mode="empty404", count=2)
        self.assertEqual([self.classes()[0] for _ in range(3)], [404, 404, 200])
        self.fault(path="/api/api2/", prefix=True, mode="json500", count=0)
        self.assertEqual([self.classes()[0] for _ in range(3)], [500, 500, 500])
        self.assertEqual(control("faults", method="GET")[1][0]["remaining"], 0)
        control("faults", method="DELETE")
        self.assertEqual(self.classes()[0], 200)
        self.fault(path="*", mode="empty404")
        self.assertEqual(request("GET", "/qorpublic/velumix/gettime.php")[0], 404)
        _, seen = control("requests", method="GET")
        self.assertEqual(seen[-1]["fault"], "empty404")
        self.assertEqual(seen[-1]["status"], 404)

    # --- misbehaviour below the HTTP layer, read off the raw connection

    def raw(self, limit=10.0):
        """(every byte the server sent for one request, seconds until it closed)."""
        start = time.monotonic()
        with socket.create_connection(("127.0.0.1", PLAIN.port), timeout=limit) as conn:
            conn.sendall(b"POST %s HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded"
                         b"\r\nContent-Length: 9\r\n\r\nuser_id=7" % CLASSES.encode())
            parts = []
            while True:
                part = conn.recv(1 << 20)
                if not part:
                    return b"".join(parts), time.monotonic() - start
                parts.append(part)

    def test_silence(self):
        self.fault(mode="silence", seconds=0.5)
        data, took = self.raw()
        self.assertEqual(data, b"")
        self.assertGreaterEqual(took, 0.5)
        _, seen = control("requests", method="GET")
        self.assertEqual((seen[-1]["fault"], seen[-1]["body"]), ("silence", "user_id=7"))

    def test_headers_that_never_end(self):
        self.fault(mode="drip_headers", seconds=1.0, pause=0.2)
        data, took = self.raw()
        self.assertTrue(data.startswith(b"HTTP/1.1 200 OK\r\n"), data[:40])
        self.assertGreaterEqual(data.count(b"X-Drip: 1\r\n"), 3)
        self.assertNotIn(b"\r\n\r\n", data)
        self.assertGreaterEqual(took, 1.0)

    def test_a_chunked_body_that_never_ends(self):
        self.fault(mode="endless_chunked", seconds=1.0, pause=0.2)
        data, took = self.raw()
        head, _, body = data.partition(b"\r\n\r\n")
        self.assertIn(b"Transfer-Encoding: chunked", head)
        self.assertGreaterEqual(body.count(b"1\r\nx\r\n"), 3)
        self.assertNotIn(b"0\r\n\r\n", body)
        self.assertGreaterEqual(took, 1.0)

    def test_a_flood_of_tiny_chunks(self):
        self.fault(mode="tiny_chunks", size=100000)
        data, _ = self.raw()
        self.assertEqual(data.count(b"\r\n1\r\n"), 100000)  # the first follows the headers' blank line
        self.fault(mode="tiny_chunks", size=100000)
        status, _, body = self.classes()  # http.client undoes the chunking
        self.assertEqual((status, len(body), json.loads(body)["success"]), (200, 100000, True))

    def test_a_header_line_of_a_mebibyte(self):
        self.fault(mode="huge_header")
        data, _ = self.raw()
        head, _, body = data.partition(b"\r\n\r\n")
        longest = max(len(line) for line in head.split(b"\r\n"))
        self.assertGreaterEqual(longest, 1024 * 1024)
        self.assertEqual(body, self.normal())

    def test_a_bad_chunk_size_and_a_negative_length(self):
        self.fault(mode="bad_chunk")
        head, _, body = self.raw()[0].partition(b"\r\n\r\n")
        self.assertIn(b"Transfer-Encoding: chunked", head)
        self.assertTrue(body.startswith(b"zz\r\n"))
        self.fault(mode="negative_length")
        head, _, body = self.raw()[0].partition(b"\r\n\r\n")
        self.assertIn(b"\r\nContent-Length: -1\r\n", head)
        self.assertEqual(body, self.normal())

    def test_refused_before_the_request_is_read(self):
        self.fault(path="*", mode="refuse", count=2)
        for _ in range(2):
            with self.assertRaises(ConnectionError):
                self.classes()
            # The test controls are never refused.
            self.assertEqual(control("faults", method="GET")[0], 200)
        self.assertEqual(self.classes()[0], 200)
        _, seen = control("requests", method="GET")
        self.assertEqual([(r["fault"], r["status"], r["body_length"], r["path"]) for r in seen],
                         [("refuse", None, 0, CLASSES)] * 2 + [(None, 200, 9, CLASSES)])

    def test_a_refusal_waits_behind_an_earlier_fault_for_the_path(self):
        self.fault(mode="empty404")
        self.fault(mode="refuse")
        self.assertEqual(self.classes()[0], 404)
        with self.assertRaises(ConnectionError):
            self.classes()
        self.assertEqual(self.classes()[0], 200)

    def test_a_failing_answer_stores_no_roll_call(self):
        submit = "/api/api2/submitTouristCheckIn"
        body = "teacher_id=7&class_id=12&time=%d&location=Gate&student_status[101]=1" % int(time.time())
        failing = [{"mode": "html"}, {"mode": "json500"}, {"mode": "empty404"}, {"mode": "body", "body": {}},
                   {"mode": "reset"}, {"mode": "close"}, {"mode": "refuse"}, {"mode": "silence", "seconds": 0.1}]
        for wanted in failing:
            self.fault(path=submit, **wanted)
            try:
                post(submit, body)
            except (ConnectionError, http.client.HTTPException):
                pass
            self.assertEqual(self.stored_at("Gate"), 0, wanted["mode"])
        self.fault(path=submit, mode="gzip")
        self.assertEqual(post(submit, body)[0], 200)
        _, reply = api("submitTouristCheckIn", body)
        self.assertIs(reply["duplicate"], True)
        self.assertEqual(self.stored_at("Gate"), 1)

    def stored_at(self, location):
        return len([c for c in control("data", method="GET")[1]["checkin"] if c["location"] == location])

    def test_an_unreachable_device_reaches_nothing_but_the_controls(self):
        status, config = control("config", {"unreachable": True})
        self.assertEqual((status, config["unreachable"]), (200, True))
        with self.assertRaises(ConnectionError):
            self.classes()
        with self.assertRaises(ConnectionError):
            request("GET", "/qorpublic/velumix/gettime.php")
        _, seen = control("requests", method="GET")
        self.assertEqual([(r["fault"], r["status"]) for r in seen], [("unreachable", None)] * 2)
        control("config", {"unreachable": False})
        self.assertEqual(self.classes()[0], 200)
        control("config", {"unreachable": True})
        control("reset")
        self.assertEqual(self.classes()[0], 200)
        self.assertEqual(control("config", {"unreachable": "yes"})[0], 400)

    def test_bad_faults_are_refused(self):
        for wanted in ({"mode": "explode"}, {"mode": "delay", "seconds": -1}, {"mode": "big", "size": "x"},
                     {"mode": "notfound", "code": "Gone"}, {"mode": "silence", "seconds": 601},
                     {"mode": "huge_header", "size": 0}, [1]):
            status, reply = control("faults", wanted)
            self.assertEqual((status, reply["success"]), (400, False))
        self.assertEqual(control("faults", method="GET")[1], [])


class Https(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.ca = testca.make_test_authority(os.path.join(WORK, "ca"))
        cls.server = Running(WORK, "tls", "--test-controls", "--https",
                             "--cert", os.path.join(cls.ca, "server.crt"),
                             "--key", os.path.join(cls.ca, "server.key"))

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def trusting(self):
        return ssl.create_default_context(cafile=os.path.join(self.ca, "ca.crt"))

    def test_trusted_authority(self):
        self.assertEqual(self.server.scheme, "https")
        path = "/api/api2/login?loginname=teacher01&password=qor2024"
        status, headers, body = request("POST", path, "", server=self.server, context=self.trusting())
        self.assertEqual((status, json.loads(body)["userid"]), (200, "7"))
        self.assertTrue(header(headers, "Set-Cookie")[0].endswith("; Secure"))
        _, _, body = request("POST", "/api/api2/getStudentById?id=7", "", server=self.server,
                             context=self.trusting(), host="localhost:%d" % self.server.port)
        self.assertEqual(json.loads(body)["avatar"], "https://localhost:%d/avatars/teacher07.png" % self.server.port)

    def test_untrusted_and_wrong_host(self):
        with self.assertRaises(ssl.SSLCertVerificationError):
            request("GET", "/", server=self.server, context=ssl.create_default_context())
        context = self.trusting()
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=5) as raw:
            with self.assertRaises(ssl.SSLCertVerificationError):
                context.wrap_socket(raw, server_hostname="qortravel.invalid")
        # The server shrugs off the failed handshakes and goes on serving.
        self.assertEqual(request("GET", "/", server=self.server, context=self.trusting())[0], 200)

    def test_faults_over_tls(self):
        trusting = self.trusting()
        status, _, _ = request("POST", "/__test__/faults", json.dumps({"path": "/", "mode": "reset"}),
                               server=self.server, context=trusting)
        self.assertEqual(status, 200)
        with self.assertRaises((ConnectionResetError, ssl.SSLError, http.client.RemoteDisconnected)):
            request("GET", "/", server=self.server, context=trusting)
        request("POST", "/__test__/faults", json.dumps({"path": "/", "mode": "gzip"}),
                server=self.server, context=trusting)
        _, _, body = request("GET", "/", server=self.server, context=trusting)
        self.assertTrue(gzip.decompress(body).startswith(b"qortravel"))


if __name__ == "__main__":
    unittest.main()
