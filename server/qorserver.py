#!/usr/bin/env python3
"""Stand-in of the school platform for the roll-call app: its web API, the
account endpoints, the avatar pictures, and switchable faults for tests.

    python3 server/qorserver.py --port N --db FILE [--seed demo]
        [--https --cert C --key K] [--settings config/settings.json]
        [--avatars DIR] [--test-controls] [--server-type N] [--quiet]

Once it accepts connections it prints "listening on http(s)://127.0.0.1:PORT"
(port 0 picks a free port, and the line tells which). It binds to 127.0.0.1
only. See README.md beside this file for the endpoints and the test controls.

Reply shapes the app leaves open, and what this server chose:
- Refusals are HTTP 200 with {"success": false, "error": text}; the app reads
  "success" and shows "error". Only an unknown API action answers 404 (still
  JSON), and unknown paths get an HTML 404 page.
- Ids, counts, genders, majors and minors are JSON texts holding decimals (the
  app reads them as texts); "is_disable" and login.php's "code" and "uin" are
  JSON integers; "success" is a JSON boolean.
- getUserClassList: a JSON array, one object per class of the teacher, in
  class id order: class_id, group_name, class_name, school_id, member_count.
  An unknown teacher has no classes ([]).
- getTouristCheckInList: the roll calls taken by user_id for classes of
  school_id on the local date, per class: class_id, class_name, group_name,
  count.
- getTouristCheckInDetail: every roll call of the class on the local date,
  oldest first: checkin_info {checkin_id, checkin_handler (the teacher's name),
  checkin_time ("HH:MM", local, as the app shows its own waiting roll calls),
  checkin_result ("present/all"), location} and student_info {attend,
  notattend: [{student_id, student_name, gender}]} in the submitted order.
  student_info is left out for a roll call of nobody. Names and genders are
  the members' current ones.
- getTouristInfoByClassId: {success, class_id, tourists: [{user_id, name,
  desc, gender, is_disable, code, device_id}]}, disabled members included.
- getStudentListByClassId: a JSON array [{id, uuid, major, minor, device_id}]
  of the members that carry a beacon; the app joins uuid:major:minor.
- submitTouristCheckIn: "time" is decimal Unix seconds. The teacher must teach
  the class and every student_status[ID] must be a member of it; the answer is
  {success: true, checkin_id}. The same roll call sent again (lost reply) is
  not stored twice and answers {success: true, checkin_id, duplicate: true}.
- genTouristCode: codes are four upper-case hexadecimal digits, unique among
  all codes in use; they are not stored (the teacher keeps them by saving).
  Unknown ids are left out of user_codes.
- setTouristInfo: every tourists_info[ID] is a JSON object; members it lacks
  keep their value; "gender" and "is_disable" may be numbers or texts holding
  them. One unknown id refuses the whole request. Answer {success, updated}.
- login (school platform): {success, userid, role, loginname, school_id};
  role "1" is a teacher. Fields come from the URL's query; the body (the query
  repeated, leading "?" included) fills in only what the URL lacks.
- getStudentById: teachers {id, name, name_en, avatar, role, school_id};
  members {id, name, avatar "", gender, class_id}. The avatar URL is on this
  server, with the scheme and Host the request came with.
- GetSchoolInfoByUserToken: the token is a login name (what the app sends) or a
  session token; {id, school_name, school_name_en, address}.
- login.php codes: 0 logged in ({code, uin, name}), 1 wrong account or
  password, 2 bad signature, 3 malformed request, 4 account may not log in.
  The password may be the typed one or its hexadecimal MD5 digest.
- Sessions: login.php and the school-platform login set the cookie QTSESSION
  (Path=/, HttpOnly, Secure over HTTPS); logout.php forgets it and expires it.
  No endpoint insists on the cookie.
- gettime.php {code: 0, time}; getservertype.php {code: 0, svrtype}.
- Dates are local days of this machine, as the phone's are.
"""
import argparse
import base64
import json
import os
import re
import signal
import socket
import ssl
import struct
import sys
import threading
import time
import traceback
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl, urlsplit

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import faults  # noqa: E402
import handlers  # noqa: E402
from replies import Reply, failure, json_reply, not_found_page  # noqa: E402
from store import Store  # noqa: E402

MAX_BODY = 64 * 1024 * 1024
MAX_RECORDED = 2000
MAX_RECORDED_BODY = 8 * 1024 * 1024
# Bytes looked at, unread, to learn a request's method and path before deciding
# to refuse it; a request line longer than this is refused by what it shows.
PEEK_BYTES = 4096
SUBSCRIPTION_HEADER = "Ocp-Apim-Subscription-Key"
_HOST = re.compile(r"^(?:[A-Za-z0-9.-]{1,253}|\[[0-9A-Fa-f:.]{2,45}\])(?::\d{1,5})?$")


class App:
    """Everything the request threads share."""

    def __init__(self, store, api_key, avatars_dir, test_controls, quiet, server_type):
        self.store = store
        self.api_key = api_key
        self.avatars_dir = avatars_dir
        self.test_controls = test_controls
        self.quiet = quiet
        self._initial_config = {"time_offset": 0, "server_type": server_type, "unreachable": False}
        self.config = dict(self._initial_config)
        self.faults = faults.FaultBoard()
        self._lock = threading.Lock()
        self._requests = []
        self._seq = 0
        self.port = 0

    def record(self, entry):
        with self._lock:
            self._seq += 1
            entry["seq"] = self._seq
            self._requests.append(entry)
            del self._requests[:-MAX_RECORDED]
        return entry

    def recorded(self, path=None, since=0):
        with self._lock:
            return [dict(r) for r in self._requests
                    if r["seq"] > since and (path is None or r["path"] == path)]

    def reset(self, data=False):
        with self._lock:
            self._requests.clear()
        self.faults.clear()
        self.config = dict(self._initial_config)
        if data:
            self.store.seed_demo(replace=True)
        else:
            self.store.clear_sessions()

    def log(self, text):
        if not self.quiet:
            sys.stderr.write("%s %s\n" % (time.strftime("%H:%M:%S"), text))
            sys.stderr.flush()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QorStandIn/1.0"
    sys_version = ""
    timeout = 30  # an idle kept-alive connection gives its thread back after this

    @property
    def app(self):
        return self.server.app

    def version_string(self):
        return self.server_version

    # Logs carry the method, the path without its query (the school-platform
    # login has the password in it) and the status: never a cookie or a body.
    def log_request(self, code="-", size="-"):
        self.app.log("%s %s %s" % (self.command, urlsplit(self.path).path, code))

    def log_error(self, format, *args):
        self.app.log("bad request from %s" % self.client_address[0])

    def do_GET(self):
        self._dispatch()

    def handle_one_request(self):
        # With the test controls on, every request is first looked at without
        # reading it, so that a device gone offline or a "refuse" fault can drop
        # the connection before the server has taken anything from it.
        if self.app.test_controls:
            try:
                head = self.rfile.peek(PEEK_BYTES)
            except (OSError, ValueError):
                self.close_connection = True
                return
            if not head:
                self.close_connection = True
                return
            if self._refused_unread(head[:PEEK_BYTES]):
                return
        super().handle_one_request()

    def _refused_unread(self, head):
        method, _, rest = head.split(b"\r\n", 1)[0].decode("latin-1").partition(" ")
        target = rest.split(" ", 1)[0]
        url = urlsplit(target)
        if url.path.startswith("/__test__/"):
            return False
        if self.app.config.get("unreachable"):
            reason = "unreachable"
        elif self.app.faults.take(url.path, unread=True) is not None:
            reason = "refuse"
        else:
            return False
        self.app.record(self._unread_entry(method, url, reason))
        self.app.log("%s %s reset unread (%s)" % (method, url.path, reason))
        self._drop(reset=True)
        return True

    do_POST = do_PUT = do_DELETE = do_PATCH = do_GET

    # --- reading -------------------------------------------------------------

    def _read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            parts, total = [], 0
            while True:
                line = self.rfile.readline(1024)
                size = int(line.split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline(1024) not in (b"\r\n", b"\n", b""):
                        pass
                    return b"".join(parts)
                total += size
                if total > MAX_BODY:
                    return None
                parts.append(self.rfile.read(size))
                self.rfile.readline(1024)
        length = int(self.headers.get("Content-Length") or 0)
        if length < 0 or length > MAX_BODY:
            return None
        return self.rfile.read(length) if length else b""

    def _cookies(self):
        cookies = {}
        for header in self.headers.get_all("Cookie") or []:
            for part in header.split(";"):
                name, sep, value = part.strip().partition("=")
                if sep and name:
                    cookies.setdefault(name, value)
        return cookies

    def _host(self):
        host = self.headers.get("Host", "")
        return host if _HOST.match(host) else "127.0.0.1:%d" % self.app.port

    # --- the request -----------------------------------------------------------

    def _dispatch(self):
        url = urlsplit(self.path)
        path = url.path
        try:
            body = self._read_body()
        except (ValueError, OSError):
            body = None
        if body is None:
            self.close_connection = True
            self._send(failure("request body too large or malformed", 413))
            return

        if path.startswith("/__test__/"):
            self._send(self._control(path[len("/__test__/"):], url.query, body) if self.app.test_controls
                       else not_found_page())
            return

        text = body.decode("utf-8", "replace")
        form_text = text[1:] if text.startswith("?") else text
        request = handlers.Request(
            self.command, path,
            parse_qsl(url.query, keep_blank_values=True),
            parse_qsl(form_text, keep_blank_values=True),
            body, self._cookies(), self._host(),
            "https" if isinstance(self.connection, ssl.SSLSocket) else "http")

        entry = None
        fault = None
        if self.app.test_controls:
            fault = self.app.faults.take(path)
            entry = self.app.record(self._entry(request, url, body, fault))

        if fault is not None and fault.delay:
            time.sleep(fault.delay)
        if fault is not None and fault.mode in ("reset", "close", "refuse"):
            self._drop(reset=fault.mode == "reset")
            if entry is not None:
                entry["status"] = None
            return

        reply = None
        # reset_after: the request takes effect; only its answer is lost on the way.
        if fault is None or fault.mode in faults.FROM_NORMAL or fault.mode == "reset_after":
            try:
                reply = self._route(request)
            except Exception:
                traceback.print_exc()
                reply = failure("internal error", 500)
        if fault is not None and fault.mode == "reset_after":
            self._drop(reset=True)
            if entry is not None:
                entry["status"] = None
            return
        if fault is not None:
            reply = faults.answer(fault, reply)
        if entry is not None:
            entry["status"] = reply.status
        self._send(reply)

    def _entry(self, request, url, body, fault):
        kept = body[:MAX_RECORDED_BODY]
        return {
            "time": time.time(),
            "method": self.command,
            "scheme": request.scheme,
            "path": url.path,
            "query": url.query,
            "headers": [[k, v] for k, v in self.headers.items()],
            "cookie": self.headers.get("Cookie"),
            "subscription_key": self.headers.get(SUBSCRIPTION_HEADER),
            "content_type": self.headers.get("Content-Type"),
            "body": kept.decode("utf-8", "replace"),
            "body_b64": base64.b64encode(kept).decode("ascii"),
            "body_length": len(body),
            "form": [[k, v] for k, v in request.body_pairs],
            "session_user": self.app.store.session_teacher(request.session_token),
            "fault": fault.mode if fault is not None else None,
        }

    def _unread_entry(self, method, url, fault):
        return {
            "time": time.time(), "method": method,
            "scheme": "https" if isinstance(self.connection, ssl.SSLSocket) else "http",
            "path": url.path, "query": url.query, "headers": [], "cookie": None,
            "subscription_key": None, "content_type": None, "body": "", "body_b64": "",
            "body_length": 0, "form": [], "session_user": None, "fault": fault, "status": None,
        }

    def _route(self, request):
        path = request.path
        if path.startswith("/api/api2/"):
            return handlers.api(self.app, request, path[len("/api/api2/"):])
        if path.startswith("/qorpublic/velumix/"):
            return handlers.php(self.app, request, path[len("/qorpublic/velumix/"):])
        if path.startswith("/avatars/"):
            return handlers.avatar(self.app, request, path[len("/avatars/"):])
        if self.app.test_controls and path.startswith("/echo"):
            return json_reply({"success": True, "method": request.method, "path": path,
                               "length": len(request.body),
                               "content_type": self.headers.get("Content-Type")})
        if path in ("/", "/index.html"):
            return Reply(200, b"qortravel school-platform stand-in\n", "text/plain; charset=utf-8")
        return not_found_page()

    # --- test controls -------------------------------------------------------

    def _control(self, name, query, body):
        params = dict(parse_qsl(query))
        try:
            data = json.loads(body.decode("utf-8")) if body.strip() else {}
        except ValueError:
            return failure("the body is not JSON", 400)
        if name == "faults":
            if self.command == "GET":
                return json_reply(self.app.faults.pending())
            if self.command == "DELETE":
                self.app.faults.clear()
                return json_reply({"success": True})
            try:
                queued = self.app.faults.add(data)
            except ValueError as e:
                return failure(str(e), 400)
            return json_reply({"success": True, "queued": queued, "pending": self.app.faults.pending()})
        if name == "requests":
            try:
                since = int(params.get("since", "0"))
            except ValueError:
                return failure("since must be a number", 400)
            return json_reply(self.app.recorded(params.get("path"), since))
        if name == "reset":
            self.app.reset(data=isinstance(data, dict) and bool(data.get("data")))
            return json_reply({"success": True})
        if name == "config":
            if self.command != "GET":
                if not isinstance(data, dict):
                    return failure("config is a JSON object", 400)
                for key in ("time_offset", "server_type"):
                    if key in data:
                        if isinstance(data[key], bool) or not isinstance(data[key], int):
                            return failure("%s must be a whole number" % key, 400)
                        self.app.config[key] = data[key]
                if "unreachable" in data:
                    if not isinstance(data["unreachable"], bool):
                        return failure("unreachable must be true or false", 400)
                    self.app.config["unreachable"] = data["unreachable"]
            return json_reply(dict(self.app.config))
        if name == "data":
            return json_reply(self.app.store.dump())
        return failure("unknown test control", 404)

    # --- writing -------------------------------------------------------------

    def _send(self, reply):
        if reply.stream is not None:
            self.close_connection = True
            reply.stream(self.connection, self.wfile)
            return
        self.send_response(reply.status)
        self.send_header("Content-Type", reply.content_type)
        self.send_header("Content-Length", str(reply.content_length if reply.content_length is not None
                                                else len(reply.body)))
        for name, value in reply.headers:
            self.send_header(name, value)
        if reply.close:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        body = reply.body if reply.send_bytes is None else reply.body[:reply.send_bytes]
        if reply.chunk > 0:
            for start in range(0, len(body), reply.chunk):
                self.wfile.write(body[start:start + reply.chunk])
                if reply.pause:
                    time.sleep(reply.pause)
        elif body:
            self.wfile.write(body)
        self.wfile.flush()

    def _drop(self, reset):
        self.close_connection = True
        if reset:
            # Linger with a zero time-out: closing then sends RST instead of FIN.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
        else:
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, app, tls_context=None):
        self.app = app
        self.tls_context = tls_context
        super().__init__(address, Handler)

    def finish_request(self, request, client_address):
        if self.tls_context is None:
            return super().finish_request(request, client_address)
        # The TLS handshake runs here, in the connection's own thread, so a
        # client that stalls or refuses our certificate holds up nobody else.
        request.settimeout(Handler.timeout)
        try:
            tls = self.tls_context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            self.RequestHandlerClass(tls, client_address, self)
        finally:
            try:
                tls.close()
            except OSError:
                pass

    def handle_error(self, request, client_address):
        kind = sys.exc_info()[0]
        if kind is not None and issubclass(kind, (ConnectionError, ssl.SSLError, TimeoutError)):
            return  # the client went away or gave up; nothing to report
        super().handle_error(request, client_address)


def load_api_key(path):
    with open(path, encoding="utf-8") as f:
        settings = json.load(f)
    key = settings.get("api_key") if isinstance(settings, dict) else None
    if not isinstance(key, str) or not key:
        raise ValueError("%s has no api_key" % path)
    return key


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="School-platform stand-in for the roll-call app.")
    parser.add_argument("--port", type=int, default=8080, help="port on 127.0.0.1; 0 picks a free one")
    parser.add_argument("--db", required=True, help="SQLite file (created when missing)")
    parser.add_argument("--seed", choices=["demo"], help="create the demo school when the database is empty")
    parser.add_argument("--https", action="store_true", help="serve HTTPS with --cert and --key")
    parser.add_argument("--cert", help="PEM certificate chain (server certificate first)")
    parser.add_argument("--key", help="PEM private key of the certificate")
    parser.add_argument("--settings", default=os.path.join(here, "..", "config", "settings.json"),
                        help="settings file holding api_key")
    parser.add_argument("--avatars", help="folder of avatar pictures served under /avatars/")
    parser.add_argument("--test-controls", action="store_true",
                        help="enable /__test__/ (faults, recorded requests, reset)")
    parser.add_argument("--server-type", type=int, default=0, help="answer of getservertype.php")
    parser.add_argument("--quiet", action="store_true", help="no request log on stderr")
    args = parser.parse_args(argv)

    if args.https and not (args.cert and args.key):
        parser.error("--https needs --cert and --key")
    if not 0 <= args.port <= 65535:
        parser.error("--port must lie between 0 and 65535")
    try:
        api_key = load_api_key(args.settings)
    except (OSError, ValueError) as e:
        parser.error("cannot read the API key: %s" % e)

    tls_context = None
    if args.https:
        tls_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls_context.minimum_version = ssl.TLSVersion.TLSv1_2
        try:
            tls_context.load_cert_chain(args.cert, args.key)
        except (OSError, ssl.SSLError) as e:
            parser.error("cannot load the certificate: %s" % e)

    store = Store(args.db)
    if args.seed == "demo" and store.is_empty():
        store.seed_demo()
    app = App(store, api_key, args.avatars, args.test_controls, args.quiet, args.server_type)
    server = Server(("127.0.0.1", args.port), app, tls_context)
    app.port = server.server_address[1]

    def stop(signum, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)
    print("listening on %s://127.0.0.1:%d" % ("https" if args.https else "http", app.port), flush=True)
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
        store.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
