"""The demo school: one school, three teacher accounts, three classes of 8, 24
and 40 members with beacons and codes, and a few roll calls already taken.

Everything here is fixed so that tests can rely on ids, names and beacon
identifiers; only the "yesterday" roll call moves with the day the data is made.
"""
import random
import time

# Every demo beacon shares one proximity uuid; the major tells the class and the
# minor the member, which is how a school hands out a box of beacons.
BEACON_UUID = "fda50693-a4e2-4fb1-afcf-c6eb07647825"

SCHOOL = {
    "id": 3,
    "name": "臺北市立星河國民小學",
    "name_en": "Xinghe Elementary School, Taipei",
    "address": "臺北市大安區星河路 100 號",
}

# (id, login, password, name, name_en, role, disabled, avatar file, class ids)
TEACHERS = [
    (7, "teacher01", "qor2024", "陳美玲", "Chen Mei-ling", 1, 0, "teacher07.png", [12, 13, 14]),
    (8, "teacher02", "qor2024", "林志豪", "Lin Chih-hao", 1, 0, "teacher08.png", [13]),
    # An account the school has suspended: the password is right but it may not log in.
    (9, "suspended01", "qor2024", "黃淑芬", "Huang Shu-fen", 1, 1, "teacher09.png", []),
]

_CLASS_12 = [
    ("王小明", 1, ""), ("李佳穎", 2, "素食 Vegetarian"), ("張家豪", 1, ""), ("劉怡君", 2, ""),
    ("陳冠宇", 1, "氣喘，隨身攜帶吸入器"), ("楊雅婷", 2, ""), ("黃柏翰", 1, ""), ("吳欣妤", 2, "暈車，請坐前排"),
]

_CLASS_13 = [
    ("Emily Chen", 2, ""), ("Jason Lin", 1, "Peanut allergy 花生過敏"), ("Sophia Wang", 2, ""),
    ("Ethan Huang", 1, ""), ("Olivia Chang", 2, ""), ("Lucas Liu", 1, ""), ("Chloe Tsai", 2, ""),
    ("Ryan Yang", 1, "Class leader"), ("Grace Hsu", 2, ""), ("Kevin Cheng", 1, ""), ("Hannah Wu", 2, ""),
    ("Daniel Kuo", 1, ""), ("Zoe Lee", 2, ""), ("Brian Hsieh", 1, ""), ("Mia Lai", 2, "Wears glasses"),
    ("Eric Chou", 1, ""), ("Amy Yeh", 2, ""), ("Jacky Su", 1, ""), ("Claire Lu", 2, ""),
    ("Andy Chiang", 1, ""), ("Ivy Hung", 2, ""), ("Leo Tseng", 1, ""), ("Nina Ko", 2, ""), ("Max Pan", 1, ""),
]

_SURNAMES = "陳林黃張李王吳劉蔡楊許鄭謝郭洪邱曾廖賴徐"
_GIVEN_MALE = ["承恩", "宥廷", "品睿", "冠廷", "宇翔", "柏宇", "子睿", "彥廷", "俊傑", "家銘",
               "志偉", "哲瑋", "昱辰", "睿恩", "宸宇", "定謙", "晨皓", "俊宏", "建宏", "宏哲"]
_GIVEN_FEMALE = ["詠晴", "品妍", "子涵", "語彤", "宜蓁", "思妤", "芷晴", "雨涵", "佳蓉", "靜怡",
                 "欣怡", "筱涵", "心妍", "亮妤", "詩涵", "以晴", "沛恩", "采潔", "羽彤", "安琪"]
_REMARKS_14 = {3: "花生過敏 Peanut allergy", 10: "需要定時服藥", 17: "English speaker", 26: "素食"}


def _class_14():
    members = []
    for i in range(40):
        male = i % 2 == 0
        given = (_GIVEN_MALE if male else _GIVEN_FEMALE)[i // 2]
        members.append((_SURNAMES[i % 20] + given, 1 if male else 2, _REMARKS_14.get(i, "")))
    return members


# (class id, class name, group name, major, first tourist id, members)
CLASSES = [
    (12, "六年甲班", "六甲 動物園校外教學", 10001, 101, _CLASS_12),
    (13, "Grade 5 Maple", "5 Maple · National Palace Museum", 10002, 201, _CLASS_13),
    (14, "四年乙班", "四乙 陽明山 Yangmingshan", 10003, 301, _class_14()),
]

# The last member of class 14 is on leave: listed, but not in use for roll calls.
DISABLED_TOURISTS = {340: "請假 On leave"}


def tourists():
    """Every demo member as a dict, in class order and then list order."""
    codes = random.Random(20160504)
    used = set()
    rows = []
    for class_id, _name, _group, major, first_id, members in CLASSES:
        for index, (name, gender, remark) in enumerate(members):
            tourist_id = first_id + index
            minor = index + 1
            while True:
                code = "%04X" % codes.randrange(0x10000)
                if code not in used:
                    used.add(code)
                    break
            rows.append({
                "id": tourist_id,
                "class_id": class_id,
                "position": index,
                "name": name,
                "remark": DISABLED_TOURISTS.get(tourist_id, remark),
                "gender": gender,
                "is_disable": 1 if tourist_id in DISABLED_TOURISTS else 0,
                "uuid": BEACON_UUID,
                "major": str(major),
                "minor": str(minor),
                "code": code,
                "device_id": "C8:FD:19:%02X:%02X:%02X" % (major % 256, minor // 256, minor % 256),
            })
    return rows


def _local(year, month, day, hour, minute):
    return int(time.mktime((year, month, day, hour, minute, 0, 0, 0, -1)))


def checkins(now=None):
    """Roll calls already on the server: (teacher, class, time, location, [(id, present)])."""
    now = time.time() if now is None else now
    y = time.localtime(now - 86400)
    yesterday = _local(y.tm_year, y.tm_mon, y.tm_mday, 9, 30)
    return [
        (7, 12, _local(2016, 5, 4, 9, 5), "臺北市立動物園 正門",
         [(i, i <= 106) for i in range(101, 109)]),
        (7, 12, _local(2016, 5, 4, 11, 30), "Zoo & Park 企鵝館",
         [(i, True) for i in range(101, 109)]),
        (7, 13, _local(2016, 5, 4, 10, 0), "國立故宮博物院",
         [(i, i not in (207, 219)) for i in range(201, 225)]),
        (7, 14, yesterday, "陽明山國家公園 遊客中心",
         [(i, i not in (305, 322)) for i in range(301, 340)]),
    ]
