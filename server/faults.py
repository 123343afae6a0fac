"""Misbehaviour on request, so that tests can show the app surviving a bad network.

A test queues faults for a path through POST /__test__/faults; each fault is
used up by the next matching requests (count of them, or every one with
count 0) and then forgotten. The app's requests stay exactly as they are: the
server decides how badly to answer them.
"""
import base64
import gzip
import http.client
import select
import ssl
import threading
import time
import zlib

from replies import Reply, html_page, json_bytes, png_bytes

MODES = (
    "delay",         # wait "seconds", then answer normally
    "reset",         # drop the connection with a TCP reset, no answer
    "reset_after",   # act on the request (a roll call is stored), then drop it with a TCP reset
    "refuse",        # reset the connection before the request is read: nothing of it is processed
    "close",         # close the connection without an answer
    "html",          # an HTML error page; "status" 500 (default) or 200
    "gzip",          # the normal answer, gzip-compressed, Content-Encoding: gzip
    "gzip_corrupt",  # a body that starts like gzip and does not inflate
    "gzip_bomb",     # a small gzip body that inflates to "size" bytes (default 64 MiB)
    "json500",       # HTTP 500 with a JSON body (or "body")
    "empty404",      # HTTP 404 with an empty body
    "big",           # a body of "size" bytes (default 5 MiB); "chunk"/"pause" to trickle it
    "class_list",    # a class list of "classes" classes (default 20000), names of "name_chars" characters
    "tourist_list",  # a class's tourist list of "members" members (default 5000), ids from 100000
    "student_list",  # the matching student list: each of those members with a beacon of minor 1, 2, ...
    "truncate",      # Content-Length of the whole answer (or "claim"), then "send" bytes and close
    "notfound",      # a cloud-storage "not found" XML body; "code" BlobNotFound or ResourceNotFound
    "body",          # any answer: "status", "body" or "body_b64", "content_type", "headers"
    "picture",       # a real PNG of "width" x "height" (default 128 x 128), "status" (default 200);
                     # "claim_width"/"claim_height" for what its header says instead, "size" to pad
                     # it after IEND to that many bytes, "gzip" to send it gzip-compressed,
                     # "chunk"/"pause" to trickle it, "headers" to add some
    # Misbehaviour below the HTTP layer; each one holds the connection at most
    # "seconds" (default 60) and stops early once the client has gone.
    "silence",        # read the request, then say nothing at all
    "drip_headers",   # the status line, then a header every "pause" s (default 1), never their end
    "endless_chunked",  # a chunked body, one small chunk every "pause" s (default 2), never its last chunk
    "tiny_chunks",    # a chunked body of "size" bytes (default 256 KiB) in chunks of one byte; with
                      # "picture" true, the PNG of "picture" (above) padded to "size"
    "huge_header",    # a header line of "size" bytes (default 1 MiB), then the normal answer
    "bad_chunk",      # a chunked body whose chunk size is no hexadecimal number
    "negative_length",  # Content-Length: -1, then the normal answer's body
)

# The modes whose answer is made from the normal one: only these let the
# request do its work. Any other fault stands for a server that failed, so a
# roll call it answers is not stored.
FROM_NORMAL = ("delay", "gzip", "truncate", "huge_header", "negative_length")

# The modes that write the connection themselves (Reply.stream).
STREAMED = ("silence", "drip_headers", "endless_chunked", "tiny_chunks", "huge_header", "bad_chunk",
            "negative_length")
MAX_HOLD = 600.0

MAX_DELAY = 600.0
MAX_SIZE = 512 * 1024 * 1024


class Fault:
    def __init__(self, wanted):
        if not isinstance(wanted, dict):
            raise ValueError("a fault is a JSON object")
        self.mode = wanted.get("mode")
        if self.mode not in MODES:
            raise ValueError("unknown mode %r; modes: %s" % (self.mode, ", ".join(MODES)))
        self.path = wanted.get("path", "*")
        if not isinstance(self.path, str) or not self.path:
            raise ValueError("path must be a text")
        self.prefix = bool(wanted.get("prefix", False))
        self.count = _number(wanted, "count", 1, 0, 1_000_000, whole=True)
        self.delay = _number(wanted, "delay", 0.0, 0.0, MAX_DELAY)
        if self.mode == "delay":
            self.delay = _number(wanted, "seconds", self.delay or 1.0, 0.0, MAX_DELAY)
        self.status = _number(wanted, "status", 200 if self.mode in ("body", "picture") else (404 if self.mode in (
            "empty404", "notfound") else 500), 100, 599, whole=True)
        default_size = 64 * 1024 * 1024 if self.mode == "gzip_bomb" else 5 * 1024 * 1024
        self.size = _number(wanted, "size", default_size, 0, MAX_SIZE, whole=True)
        self.chunk = _number(wanted, "chunk", 0, 0, MAX_SIZE, whole=True)
        default_pause = {"drip_headers": 1.0, "endless_chunked": 2.0}.get(self.mode, 0.0)
        self.pause = _number(wanted, "pause", default_pause, 0.0, 10.0)
        self.seconds = _number(wanted, "seconds", 60.0, 0.0, MAX_HOLD)
        if self.mode == "tiny_chunks":
            self.size = _number(wanted, "size", 256 * 1024, 0, 16 * 1024 * 1024, whole=True)
        elif self.mode == "huge_header":
            self.size = _number(wanted, "size", 1024 * 1024, 1, 64 * 1024 * 1024, whole=True)
        elif self.mode == "picture":
            self.size = _number(wanted, "size", 0, 0, MAX_SIZE, whole=True)
        self.classes = _number(wanted, "classes", 20000, 0, 1_000_000, whole=True)
        self.members = _number(wanted, "members", 5000, 0, 65535, whole=True)
        self.name_chars = _number(wanted, "name_chars", 0, 0, 100_000, whole=True)
        self.width = _number(wanted, "width", 128, 1, 65535, whole=True)
        self.height = _number(wanted, "height", 128, 1, 65535, whole=True)
        self.claim_width = _number(wanted, "claim_width", self.width, 0, 0x7FFFFFFF, whole=True)
        self.claim_height = _number(wanted, "claim_height", self.height, 0, 0x7FFFFFFF, whole=True)
        self.gzip = wanted.get("gzip", False)
        if not isinstance(self.gzip, bool):
            raise ValueError("gzip must be true or false")
        self.picture = wanted.get("picture", False)
        if not isinstance(self.picture, bool):
            raise ValueError("picture must be true or false")
        self.send = wanted.get("send")
        self.claim = wanted.get("claim")
        for name in ("send", "claim"):
            value = getattr(self, name)
            if value is not None and (isinstance(value, bool) or not isinstance(value, int) or value < 0):
                raise ValueError("%s must be a whole number" % name)
        self.code = wanted.get("code", "BlobNotFound")
        if self.code not in ("BlobNotFound", "ResourceNotFound"):
            raise ValueError("code must be BlobNotFound or ResourceNotFound")
        self.body = wanted.get("body")
        self.body_b64 = wanted.get("body_b64")
        if self.body_b64 is not None:
            try:
                base64.b64decode(self.body_b64, validate=True)
            except (TypeError, ValueError):
                raise ValueError("body_b64 must be Base64")
        self.content_type = wanted.get("content_type")
        self.headers = wanted.get("headers") or {}
        if not isinstance(self.headers, dict):
            raise ValueError("headers must be an object")
        self.wanted = dict(wanted)

    def matches(self, path):
        if self.path == "*":
            return True
        return path.startswith(self.path) if self.prefix else path == self.path

    def describe(self):
        out = dict(self.wanted)
        out["remaining"] = self.count
        return out


def _number(wanted, name, default, low, high, whole=False):
    value = wanted.get(name, default)
    if isinstance(value, bool) or not isinstance(value, (int, float)) or (whole and int(value) != value):
        raise ValueError("%s must be a %snumber" % (name, "whole " if whole else ""))
    if not low <= value <= high:
        raise ValueError("%s must lie between %s and %s" % (name, low, high))
    return int(value) if whole else float(value)


class FaultBoard:
    """The queued faults, in the order they were queued; thread-safe."""

    def __init__(self):
        self._lock = threading.Lock()
        self._faults = []

    def add(self, wanted_list):
        faults = [Fault(wanted) for wanted in (wanted_list if isinstance(wanted_list, list) else [wanted_list])]
        with self._lock:
            self._faults.extend(faults)
        return len(faults)

    def take(self, path, unread=False):
        """The first fault queued for the path, used up by one; None when there is none.

        unread: the request is not read yet, so only a "refuse" fault applies; any
        other first fault for the path waits until the request has been read.
        """
        with self._lock:
            for i, fault in enumerate(self._faults):
                if fault.matches(path):
                    if unread and fault.mode != "refuse":
                        return None
                    if fault.count == 1:
                        del self._faults[i]
                    elif fault.count > 1:
                        fault.count -= 1
                    return fault
        return None

    def pending(self):
        with self._lock:
            return [f.describe() for f in self._faults]

    def clear(self):
        with self._lock:
            self._faults.clear()


_bombs = {}
_bomb_lock = threading.Lock()


def _gzip_bomb(size):
    with _bomb_lock:
        if size not in _bombs:
            packer = zlib.compressobj(9, zlib.DEFLATED, 31)
            block = b" " * (1024 * 1024)
            parts = []
            left = size
            while left > 0:
                parts.append(packer.compress(block[:min(left, len(block))]))
                left -= len(block)
            parts.append(packer.flush())
            _bombs[size] = b"".join(parts)
        return _bombs[size]


def _big_body(size):
    # JSON that parses, so a test can also check that a large reply arrives whole.
    head, tail = b'{"success":true,"padding":"', b'"}'
    if size < len(head) + len(tail):
        return b"x" * size
    return head + b"x" * (size - len(head) - len(tail)) + tail


def _class_list_body(fault):
    """A teacher's class list as long as a test wants: ids from 1000, names "Class N" or N long."""
    classes = []
    for i in range(fault.classes):
        name = "Class %d" % (i + 1)
        if fault.name_chars:
            name = (name + " " + "長" * fault.name_chars)[:fault.name_chars]
        classes.append({"class_id": str(1000 + i), "group_name": name})
    return json_bytes(classes)


def _tourist_list_body(fault):
    tourists = [{"user_id": str(100000 + i), "is_disable": 0, "name": "Member %d" % (i + 1), "desc": "",
                 "gender": "1" if i % 2 == 0 else "2"} for i in range(fault.members)]
    return json_bytes({"success": True, "tourists": tourists})


def _student_list_body(fault):
    return json_bytes([{"id": str(100000 + i), "uuid": "FDA50693-A4E2-4FB1-AFCF-C6EB07647825", "major": "19999",
                        "minor": str(i + 1)} for i in range(fault.members)])


def _picture_body(fault):
    """The PNG a picture fault describes, padded after IEND to fault.size bytes."""
    row = bytes((40 + 7 * x) % 256 for x in range(fault.width * 3))
    png = png_bytes(fault.width, fault.height, [row] * fault.height, (fault.claim_width, fault.claim_height))
    return png + b"\0" * max(0, fault.size - len(png))


def _client_gone(connection, seconds):
    """Waits up to `seconds`; True as soon as the client has closed its end."""
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return False
        readable, _, _ = select.select([connection], [], [], min(left, 0.5))
        if readable:
            try:
                if not connection.recv(4096):  # else a pipelined request: not for us
                    return True
            except (BlockingIOError, InterruptedError, ssl.SSLWantReadError):
                pass
            except OSError:
                return True


def _status_line(status):
    return ("HTTP/1.1 %d %s\r\n" % (status, http.client.responses.get(status, "Unknown"))).encode("ascii")


def _write(wfile, data):
    wfile.write(data)
    wfile.flush()


def _held(fault, connection, wfile, head, piece):
    """Sends head, then piece every fault.pause seconds, until fault.seconds have passed or the client left."""
    _write(wfile, head)
    end = time.monotonic() + fault.seconds
    while time.monotonic() < end:
        if _client_gone(connection, min(fault.pause, max(0.0, end - time.monotonic())) or 0.01):
            return
        _write(wfile, piece)


def _streamer(fault, normal):
    mode = fault.mode

    def stream(connection, wfile):
        if mode == "silence":
            _client_gone(connection, fault.seconds)
        elif mode == "drip_headers":
            _held(fault, connection, wfile, _status_line(200), b"X-Drip: 1\r\n")
        elif mode == "endless_chunked":
            head = _status_line(200) + b"Content-Type: image/png\r\nTransfer-Encoding: chunked\r\n\r\n"
            _held(fault, connection, wfile, head + b"1\r\nx\r\n", b"1\r\nx\r\n")
        elif mode == "tiny_chunks":
            body = _picture_body(fault) if fault.picture else _big_body(fault.size)
            kind = b"image/png" if fault.picture else b"application/json"
            _write(wfile, _status_line(200) + b"Content-Type: " + kind + b"\r\nTransfer-Encoding: chunked\r\n\r\n")
            step = 64 * 1024  # bytes of body per write, each in one-byte chunks
            for start in range(0, len(body), step):
                wfile.write(b"".join(b"1\r\n" + body[i:i + 1] + b"\r\n"
                                     for i in range(start, min(start + step, len(body)))))
            _write(wfile, b"0\r\n\r\n")
        elif mode == "huge_header":
            head = (_status_line(normal.status) + b"Content-Type: " + normal.content_type.encode("latin-1") +
                    b"\r\nX-Filler: " + b"f" * fault.size + b"\r\nContent-Length: " +
                    str(len(normal.body)).encode("ascii") + b"\r\nConnection: close\r\n\r\n")
            _write(wfile, head + normal.body)
        elif mode == "bad_chunk":
            _write(wfile, _status_line(200) + b"Content-Type: image/png\r\nTransfer-Encoding: chunked\r\n"
                   b"Connection: close\r\n\r\nzz\r\nnot a chunk\r\n0\r\n\r\n")
        elif mode == "negative_length":
            _write(wfile, _status_line(normal.status) + b"Content-Type: " + normal.content_type.encode("latin-1") +
                   b"\r\nContent-Length: -1\r\nConnection: close\r\n\r\n" + normal.body)
        else:
            raise AssertionError(mode)

    return stream


def answer(fault, normal):
    """The Reply a fault gives instead of (or made from) the normal one; None for reset and close."""
    mode = fault.mode
    if mode in ("reset", "close", "refuse"):
        return None
    if mode in STREAMED:
        reply = Reply(200 if mode != "huge_header" and mode != "negative_length" else normal.status)
        reply.stream = _streamer(fault, normal)
        return reply
    if mode == "delay":
        return normal
    if mode == "html":
        title = "OK" if fault.status == 200 else "Internal Server Error"
        return html_page(fault.status, title, "The server met a problem and could not finish the request.")
    if mode == "gzip":
        reply = Reply(normal.status, gzip.compress(normal.body), normal.content_type, normal.headers)
        return reply.header("Content-Encoding", "gzip")
    if mode == "gzip_corrupt":
        body = b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03" + b"this is not a deflate stream " * 8
        return Reply(200, body).header("Content-Encoding", "gzip")
    if mode == "gzip_bomb":
        return Reply(200, _gzip_bomb(fault.size), "application/json").header("Content-Encoding", "gzip")
    if mode == "json500":
        if isinstance(fault.body, str):
            body = fault.body.encode("utf-8")
        elif fault.body is not None:
            body = json_bytes(fault.body)
        else:
            body = json_bytes({"success": False, "error": "internal server error"})
        return Reply(fault.status, body)
    if mode == "empty404":
        return Reply(fault.status, b"", "text/plain")
    if mode == "class_list":
        return Reply(200, _class_list_body(fault))
    if mode == "tourist_list":
        return Reply(200, _tourist_list_body(fault))
    if mode == "student_list":
        return Reply(200, _student_list_body(fault))
    if mode == "big":
        reply = Reply(200, _big_body(fault.size))
        reply.chunk, reply.pause = fault.chunk, fault.pause
        return reply
    if mode == "truncate":
        send = len(normal.body) // 2 if fault.send is None else min(fault.send, len(normal.body))
        reply = Reply(normal.status, normal.body, normal.content_type, normal.headers)
        reply.content_length = max(fault.claim if fault.claim is not None else len(normal.body), send + 1)
        reply.send_bytes = send
        reply.close = True
        return reply
    if mode == "notfound":
        message = ("The requested blob does not exist." if fault.code == "BlobNotFound"
                   else "The requested resource does not exist.")
        body = ('<?xml version="1.0" encoding="utf-8"?><Error><Code>%s</Code><Message>%s</Message></Error>'
                % (fault.code, message)).encode("utf-8")
        return Reply(fault.status, body, "application/xml")
    if mode == "picture":
        body = _picture_body(fault)
        reply = Reply(fault.status, gzip.compress(body) if fault.gzip else body, "image/png")
        if fault.gzip:
            reply.header("Content-Encoding", "gzip")
        for name, value in fault.headers.items():
            reply.header(str(name), str(value))
        reply.chunk, reply.pause = fault.chunk, fault.pause
        return reply
    if mode == "body":
        if fault.body_b64 is not None:
            body = base64.b64decode(fault.body_b64)
        elif isinstance(fault.body, str):
            body = fault.body.encode("utf-8")
        elif fault.body is not None:
            body = json_bytes(fault.body)  # a JSON value given as such
        else:
            body = b""
        reply = Reply(fault.status, body, fault.content_type or "application/json; charset=utf-8")
        for name, value in fault.headers.items():
            reply.header(str(name), str(value))
        return reply
    raise AssertionError(mode)
