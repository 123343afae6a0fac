#!/usr/bin/env python3
"""The rooms of the native code and the includes between them.

Every C++ file under engine/ and Classes/ lives in one room, and the rooms
stand on floors, from the bottom:

    engine, core, bridge, net, widgets | rollcall, screens, start-up, desktop

A file may include a header of its own room or of any room on a lower floor;
widgets and rollcall share a floor and know nothing of each other. Start-up
is the files at the top of Classes/ (AppDelegate, InitWorld, PlatformWiring).
The check prints every include that runs upwards or sideways, and every file
or include it cannot place, and fails when there is one.

    check_layout.py [PROJECT_ROOT]
"""
import os
import re
import sys

FLOORS = [
    ("engine",),
    ("core",),
    ("bridge",),
    ("net",),
    ("widgets", "rollcall"),
    ("screens",),
    ("start-up",),
    ("desktop",),
]
FLOOR_OF = {room: floor for floor, rooms in enumerate(FLOORS) for room in rooms}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def room_of_file(relative_path):
    """The room of a file given relative to the project root, or None."""
    parts = relative_path.split("/")
    if parts[0] == "engine":
        return "engine"
    if parts[0] != "Classes":
        return None
    if len(parts) == 2:
        return "start-up"
    return parts[1] if parts[1] in FLOOR_OF else None


def room_of_include(include, classes_dir):
    """The room a quoted include names, or None when it names none."""
    first = include.split("/")[0]
    if "/" in include and first in FLOOR_OF and first != "start-up":
        return first
    if "/" not in include and os.path.isfile(os.path.join(classes_dir, include)):
        return "start-up"
    return None


def may_include(room, target):
    if room == target:
        return True
    return FLOOR_OF[target] < FLOOR_OF[room]


def source_files(root):
    for top in ("engine", "Classes"):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def problems(root):
    """Every include that breaks the floors, as 'file:line: message'."""
    classes_dir = os.path.join(root, "Classes")
    found = []
    for path in sorted(source_files(root)):
        room = room_of_file(path)
        if room is None:
            found.append(f"{path}: lies in no room; add its folder to the floors of tests/layout/check_layout.py")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                include = match.group(1)
                target = room_of_include(include, classes_dir)
                if target is None:
                    found.append(f'{path}:{number}: "{include}" names no room; include it with its room\'s folder')
                elif not may_include(room, target):
                    way = "sideways" if FLOOR_OF[target] == FLOOR_OF[room] else "upwards"
                    found.append(f'{path}:{number}: {room} includes "{include}" of {target}, {way}; '
                                 f"move the shared piece down to a room both may include")
    return found


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    found = problems(root)
    for problem in found:
        print(problem)
    print(f"{len(found)} include(s) against the floors" if found else "every include runs downwards")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
