"""What a handler hands back to the HTTP layer, and the few reply bodies shared by several places."""
import json
import struct
import zlib


class Reply:
    """One HTTP answer.

    content_length, when set, is announced instead of len(body) (a body cut
    short); send_bytes limits how much of the body goes out; close ends the
    connection after the answer; chunk and pause trickle the body out. A
    stream, when set, is called with the connection and its writer and writes
    the whole answer itself (misbehaviour below the HTTP layer); the
    connection is closed after it.
    """

    def __init__(self, status=200, body=b"", content_type="application/json; charset=utf-8", headers=None):
        self.status = status
        self.body = body
        self.content_type = content_type
        self.headers = list(headers or [])
        self.content_length = None
        self.send_bytes = None
        self.close = False
        self.chunk = 0
        self.pause = 0.0
        self.stream = None

    def header(self, name, value):
        self.headers.append((name, value))
        return self


def json_bytes(value):
    # Compact UTF-8: the app's JSON reader takes UTF-8 as it is, and the names
    # are Chinese, so \u escapes would only make the replies three times longer.
    return json.dumps(value, ensure_ascii=False, separators=(",", ":")).encode("utf-8")


def json_reply(value, status=200):
    return Reply(status, json_bytes(value))


def failure(error, status=200):
    # Refusals are ordinary answers with "success" false and the reason in
    # "error", which the app shows to the teacher; only transport trouble uses
    # HTTP error codes.
    return json_reply({"success": False, "error": error}, status)


def html_page(status, title, text):
    # Starts with exactly "<html>": that is how the app recognises an error page.
    body = ("<html><head><title>%d %s</title></head><body><h1>%s</h1><p>%s</p></body></html>\n"
            % (status, title, title, text)).encode("utf-8")
    return Reply(status, body, "text/html; charset=utf-8")


def not_found_page():
    return html_page(404, "Not Found", "The requested URL was not found on this server.")


def png_bytes(width, height, rows, claim=None):
    """A PNG of 8-bit RGB rows (bytes of width * 3 each, height of them).

    claim, a (width, height) pair, is what the header says instead: a small
    file can then claim a huge size. padding after IEND is the caller's.
    """
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    said_width, said_height = claim or (width, height)
    header = struct.pack(">IIBBBBB", said_width, said_height, 8, 2, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
