"""The endpoints of the school platform: the API actions under /api/api2/, the
account endpoints under /qorpublic/velumix/ and the avatar pictures.

Every handler takes the parsed request and the application and returns a Reply.
Request fields arrive form-decoded (percent escapes and "+" undone), so the app
may escape its values or not.
"""
import base64
import binascii
import hashlib
import hmac
import json
import os
import re
import time

from replies import Reply, failure, json_reply, not_found_page, png_bytes
from store import StoreError

SESSION_COOKIE = "QTSESSION"


class Request:
    """The parts of an HTTP request the endpoints read."""

    def __init__(self, method, path, query_pairs, body_pairs, body, cookies, host, scheme):
        self.method = method
        self.path = path
        self.query_pairs = query_pairs
        self.body_pairs = body_pairs
        self.body = body
        self.cookies = cookies
        self.host = host
        self.scheme = scheme

    def fields(self, query_first=False):
        """One value per name; the body wins unless query_first (the school-platform reads)."""
        first, second = ((self.query_pairs, self.body_pairs) if query_first
                         else (self.body_pairs, self.query_pairs))
        out = {}
        for name, value in list(first) + list(second):
            out.setdefault(name, value)
        return out

    @property
    def session_token(self):
        return self.cookies.get(SESSION_COOKIE, "")


def _int_field(fields, name):
    if name not in fields:
        raise StoreError("missing %s" % name)
    text = fields[name].strip()
    if not re.fullmatch(r"-?\d{1,18}", text):
        raise StoreError("bad %s" % name)
    return int(text)


def _session_cookie(app, request, token):
    cookie = "%s=%s; Path=/; HttpOnly" % (SESSION_COOKIE, token)
    return cookie + "; Secure" if request.scheme == "https" else cookie


def _expired_cookie():
    return "%s=; Path=/; Max-Age=0; Expires=Thu, 01 Jan 1970 00:00:00 GMT; HttpOnly" % SESSION_COOKIE


def avatar_url(request, name):
    return "%s://%s/avatars/%s" % (request.scheme, request.host, name) if name else ""


# --- /api/api2/ actions --------------------------------------------------------

def get_user_class_list(app, request):
    fields = request.fields()
    user_id = _int_field(fields, "user_id")
    return json_reply([{
        "class_id": str(row["id"]),
        "group_name": row["group_name"],
        "class_name": row["class_name"],
        "school_id": str(row["school_id"]),
        "member_count": str(row["members"]),
    } for row in app.store.classes_of_teacher(user_id)])


def get_tourist_check_in_list(app, request):
    fields = request.fields()
    user_id = _int_field(fields, "user_id")
    school_id = _int_field(fields, "school_id")
    if "date" not in fields:
        raise StoreError("missing date")
    return json_reply([{
        "class_id": str(row["class_id"]),
        "class_name": row["class_name"],
        "group_name": row["group_name"],
        "count": str(row["count"]),
    } for row in app.store.checkin_counts(fields["date"], school_id, user_id)])


def get_tourist_check_in_detail(app, request):
    fields = request.fields()
    class_id = _int_field(fields, "class_id")
    if "date" not in fields:
        raise StoreError("missing date")
    out = []
    for checkin, members in app.store.checkin_details(fields["date"], class_id):
        attend = [_member(m) for m in members if m["present"]]
        notattend = [_member(m) for m in members if not m["present"]]
        item = {"checkin_info": {
            "checkin_id": str(checkin["id"]),
            "checkin_handler": checkin["handler"],
            "checkin_time": time.strftime("%H:%M", time.localtime(checkin["time"])),
            "checkin_result": "%d/%d" % (len(attend), len(members)),
            "location": checkin["location"],
        }}
        # A roll call of nobody has nothing to list; the app shows it with empty sections.
        if members:
            item["student_info"] = {"attend": attend, "notattend": notattend}
        out.append(item)
    return json_reply(out)


def _member(row):
    return {
        "student_id": str(row["tourist_id"]),
        "student_name": row["name"] or "",
        "gender": str(row["gender"] if row["gender"] is not None else 0),
    }


def get_tourist_info_by_class_id(app, request):
    class_id = _int_field(request.fields(), "class_id")
    if app.store.class_by_id(class_id) is None:
        raise StoreError("unknown class %d" % class_id)
    return json_reply({
        "success": True,
        "class_id": str(class_id),
        "tourists": [{
            "user_id": str(t["id"]),
            "name": t["name"],
            "desc": t["remark"],
            "gender": str(t["gender"]),
            "is_disable": t["is_disable"],
            "code": t["code"],
            "device_id": t["device_id"],
        } for t in app.store.tourists_of_class(class_id)],
    })


def get_student_list_by_class_id(app, request):
    class_id = _int_field(request.fields(), "classid")
    if app.store.class_by_id(class_id) is None:
        raise StoreError("unknown class %d" % class_id)
    return json_reply([{
        "id": str(t["id"]),
        "uuid": t["uuid"],
        "major": t["major"],
        "minor": t["minor"],
        "device_id": t["device_id"],
    } for t in app.store.tourists_of_class(class_id) if t["uuid"]])


_STATUS_NAME = re.compile(r"^student_status\[\s*(-?\d{1,18})\s*\]$")


def submit_tourist_check_in(app, request):
    fields = request.fields()
    teacher_id = _int_field(fields, "teacher_id")
    class_id = _int_field(fields, "class_id")
    when = _int_field(fields, "time")
    location = fields.get("location", "")
    statuses = []
    seen = set()
    for name, value in request.body_pairs or request.query_pairs:
        m = _STATUS_NAME.match(name)
        if not m:
            continue
        tid = int(m.group(1))
        if value.strip() not in ("0", "1"):
            raise StoreError("bad state for student %d" % tid)
        if tid in seen:
            raise StoreError("student %d listed twice" % tid)
        seen.add(tid)
        statuses.append((tid, value.strip() == "1"))
    checkin_id, duplicate = app.store.submit_checkin(teacher_id, class_id, when, location, statuses)
    reply = {"success": True, "checkin_id": str(checkin_id)}
    if duplicate:
        reply["duplicate"] = True
    return json_reply(reply)


def gen_tourist_code(app, request):
    fields = request.fields()
    if "tourist_user_ids" not in fields:
        raise StoreError("missing tourist_user_ids")
    try:
        ids = json.loads(fields["tourist_user_ids"])
    except ValueError:
        raise StoreError("bad tourist_user_ids")
    if not isinstance(ids, list):
        raise StoreError("bad tourist_user_ids")
    wanted = []
    for value in ids:
        if isinstance(value, bool):
            raise StoreError("bad tourist_user_ids")
        if isinstance(value, str) and re.fullmatch(r"\d{1,18}", value.strip()):
            value = int(value)
        if not isinstance(value, int):
            raise StoreError("bad tourist_user_ids")
        wanted.append(value)
    return json_reply({"success": True, "user_codes": app.store.generate_codes(wanted)})


_INFO_NAME = re.compile(r"^tourists_info\[\s*(\d{1,18})\s*\]$")
_TEXT_LIMITS = {"name": 64, "desc": 200, "code": 32}


def set_tourist_info(app, request):
    updates = []
    seen = set()
    for name, value in request.body_pairs or request.query_pairs:
        m = _INFO_NAME.match(name)
        if not m:
            continue
        tid = int(m.group(1))
        if tid in seen:
            raise StoreError("tourist %d listed twice" % tid)
        seen.add(tid)
        try:
            info = json.loads(value)
        except ValueError:
            raise StoreError("bad tourists_info[%d]" % tid)
        if not isinstance(info, dict):
            raise StoreError("bad tourists_info[%d]" % tid)
        changes = {}
        # Members left out keep their stored value.
        for key, column in (("name", "name"), ("desc", "remark"), ("code", "code")):
            if key in info:
                text = info[key]
                if not isinstance(text, str) or len(text) > _TEXT_LIMITS[key]:
                    raise StoreError("bad %s of tourist %d" % (key, tid))
                changes[column] = text
        for key in ("gender", "is_disable"):
            if key in info:
                number = info[key]
                if isinstance(number, str) and re.fullmatch(r"\s*-?\d{1,9}\s*", number):
                    number = int(number)
                if isinstance(number, bool) or not isinstance(number, int):
                    raise StoreError("bad %s of tourist %d" % (key, tid))
                if key == "is_disable" and number not in (0, 1):
                    raise StoreError("bad is_disable of tourist %d" % tid)
                changes[key] = number
        updates.append((tid, changes))
    if not updates:
        raise StoreError("missing tourists_info")
    return json_reply({"success": True, "updated": app.store.update_tourists(updates)})


# --- the school-platform reads (also under /api/api2/) --------------------------
#
# The app puts the query in the URL and repeats it, leading "?" included, as the
# body. The URL's query counts; the body only fills in names the URL lacks.

def school_login(app, request):
    fields = request.fields(query_first=True)
    login = fields.get("loginname", "")
    password = fields.get("password", "")
    if not login or not password:
        return failure("missing loginname or password")
    teacher = app.store.check_login(login, password)
    if teacher is None:
        return failure("wrong login name or password")
    if teacher["is_disabled"]:
        return failure("account suspended")
    token = app.store.create_session(teacher["id"])
    reply = json_reply({
        "success": True,
        "userid": str(teacher["id"]),
        "role": str(teacher["role"]),
        "loginname": teacher["login"],
        "school_id": str(teacher["school_id"]),
    })
    return reply.header("Set-Cookie", _session_cookie(app, request, token))


def get_student_by_id(app, request):
    fields = request.fields(query_first=True)
    try:
        user_id = _int_field(fields, "id")
    except StoreError as e:
        return failure(str(e))
    teacher = app.store.teacher_by_id(user_id)
    if teacher is not None:
        return json_reply({
            "id": str(teacher["id"]),
            "name": teacher["name"],
            "name_en": teacher["name_en"],
            "avatar": avatar_url(request, teacher["avatar"]),
            "role": str(teacher["role"]),
            "school_id": str(teacher["school_id"]),
        })
    tourist = app.store.tourist_by_id(user_id)
    if tourist is not None:
        return json_reply({
            "id": str(tourist["id"]),
            "name": tourist["name"],
            "avatar": "",
            "gender": str(tourist["gender"]),
            "class_id": str(tourist["class_id"]),
        })
    return failure("no user %d" % user_id)


def get_school_info_by_user_token(app, request):
    token = request.fields(query_first=True).get("user_token", "")
    # The app hands over the login name as the token; a session token works as well.
    teacher = app.store.teacher_by_login(token) if token else None
    if teacher is None:
        session_teacher = app.store.session_teacher(token)
        teacher = app.store.teacher_by_id(session_teacher) if session_teacher else None
    if teacher is None:
        return failure("unknown user token")
    school = app.store.school_by_id(teacher["school_id"])
    return json_reply({
        "id": str(school["id"]),
        "school_name": school["name"],
        "school_name_en": school["name_en"],
        "address": school["address"],
    })


API_ACTIONS = {
    "getUserClassList": get_user_class_list,
    "getTouristCheckInList": get_tourist_check_in_list,
    "getTouristCheckInDetail": get_tourist_check_in_detail,
    "getTouristInfoByClassId": get_tourist_info_by_class_id,
    "getStudentListByClassId": get_student_list_by_class_id,
    "submitTouristCheckIn": submit_tourist_check_in,
    "genTouristCode": gen_tourist_code,
    "setTouristInfo": set_tourist_info,
    "login": school_login,
    "getStudentById": get_student_by_id,
    "GetSchoolInfoByUserToken": get_school_info_by_user_token,
}


def api(app, request, action):
    handler = API_ACTIONS.get(action)
    if handler is None:
        return failure("unknown action", 404)
    try:
        return handler(app, request)
    except StoreError as e:
        return failure(str(e))


# --- /qorpublic/velumix/ --------------------------------------------------------

# Answer codes of login.php. The app tells 0 (logged in) and 4 (may not log in)
# apart from every other code, which it shows as a wrong account or password.
LOGIN_OK, LOGIN_WRONG, LOGIN_BAD_SIGN, LOGIN_MALFORMED, LOGIN_FORBIDDEN = 0, 1, 2, 3, 4


def _b64_text(value):
    """Decodes the app's Base64 (URL-safe, "=" padded; the standard alphabet also accepted)."""
    text = value.strip().replace("+", "-").replace("/", "_")
    text += "=" * (-len(text) % 4)
    return base64.urlsafe_b64decode(text.encode("ascii")).decode("utf-8")


def login_signature(login, password, api_key):
    """The sign field: Base64 (URL-safe) of the hex MD5 of "login=..&password=..&key=.."."""
    signed = "login=%s&password=%s&key=%s" % (login, password, api_key)
    digest = hashlib.md5(signed.encode("utf-8")).hexdigest()
    return base64.urlsafe_b64encode(digest.encode("ascii")).decode("ascii")


def php_login(app, request):
    fields = request.fields()
    try:
        login = _b64_text(fields["login"])
        password = _b64_text(fields["password"])
        sign = fields["sign"].strip()
    except (KeyError, ValueError, UnicodeError, binascii.Error):
        return json_reply({"code": LOGIN_MALFORMED, "msg": "malformed request"})
    expected = login_signature(login, password, app.api_key)
    sign = sign.replace("+", "-").replace("/", "_")
    if not hmac.compare_digest(sign.encode("utf-8"), expected.encode("ascii")):
        return json_reply({"code": LOGIN_BAD_SIGN, "msg": "bad signature"})
    teacher = app.store.check_login(login, password)
    if teacher is None:
        return json_reply({"code": LOGIN_WRONG, "msg": "wrong account or password"})
    if teacher["is_disabled"]:
        return json_reply({"code": LOGIN_FORBIDDEN, "msg": "account may not log in"})
    token = app.store.create_session(teacher["id"])
    reply = json_reply({"code": LOGIN_OK, "uin": teacher["id"], "name": teacher["name"]})
    return reply.header("Set-Cookie", _session_cookie(app, request, token))


def php_logout(app, request):
    if request.session_token:
        app.store.delete_session(request.session_token)
    return json_reply({"code": 0}).header("Set-Cookie", _expired_cookie())


def php_gettime(app, request):
    return json_reply({"code": 0, "time": int(time.time()) + app.config["time_offset"]})


def php_getservertype(app, request):
    return json_reply({"code": 0, "svrtype": app.config["server_type"]})


PHP_ENDPOINTS = {
    "login.php": php_login,
    "logout.php": php_logout,
    "gettime.php": php_gettime,
    "getservertype.php": php_getservertype,
}


def php(app, request, name):
    handler = PHP_ENDPOINTS.get(name)
    return handler(app, request) if handler else not_found_page()


# --- /avatars/ ------------------------------------------------------------------

_AVATAR_NAME = re.compile(r"^[A-Za-z0-9_][A-Za-z0-9_.-]{0,100}$")
_generated = {}


def avatar(app, request, name):
    if not _AVATAR_NAME.match(name) or ".." in name:
        return not_found_page()
    if app.avatars_dir:
        path = os.path.join(app.avatars_dir, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                return Reply(200, f.read(), _picture_type(name))
    if name in app.store.avatar_names() and name.endswith(".png"):
        if name not in _generated:
            _generated[name] = _portrait_png(name)
        return Reply(200, _generated[name], "image/png")
    return not_found_page()


def _picture_type(name):
    lower = name.lower()
    if lower.endswith(".png"):
        return "image/png"
    if lower.endswith((".jpg", ".jpeg")):
        return "image/jpeg"
    return "application/octet-stream"


def _portrait_png(name, size=128):
    """A flat portrait (head and shoulders on a coloured ground), its colour taken from the name."""
    seed = hashlib.md5(name.encode("utf-8")).digest()
    ground = (80 + seed[0] % 120, 80 + seed[1] % 120, 80 + seed[2] % 120)
    figure = (245, 240, 232)
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            dx, dy = x - size / 2 + 0.5, y + 0.5
            head = dx * dx + (dy - size * 0.38) ** 2 <= (size * 0.2) ** 2
            body = dy > size * 0.66 and dx * dx + (dy - size * 1.05) ** 2 <= (size * 0.42) ** 2
            row.extend(figure if head or body else ground)
        rows.append(bytes(row))
    return png_bytes(size, size, rows)
