#!/usr/bin/env python3
"""Checks that every include in src/ points down a layer.

The layers, lowest first: the console (terminal, files, printer); the work
file's model; the outside services (calendar data and calendar server, then
the sync on both); the screens and the command line beside each other, where
tub-info's screen (info) stands below piptub's screens, which share its
heading and the product's banner; the program's top. A folder may include
itself and the folders it stands on, never a folder above it or beside it.
Each program's main.cpp is its top and may include anything.

Usage: check_layers.py SRC_FOLDER   (exit 1, naming each include that points up)
"""
import pathlib
import re
import sys

# What each folder of src/ may include besides itself.
STANDS_ON = {
    "console": set(),
    "workfile": {"console"},
    "icalendar": {"console", "workfile"},
    "caldav": {"console"},
    "sync": {"console", "workfile", "icalendar", "caldav"},
    "info": {"console"},
    "frame": {"console", "workfile", "info"},
    "tasks": {"console", "workfile", "info", "frame"},
    "calendar": {"console", "workfile", "info", "frame"},
    "maintenance": {"console", "workfile", "frame", "info"},
    "commandline": {"console", "workfile", "icalendar", "caldav", "sync"},
    "piptub": {"console", "workfile", "frame", "tasks", "calendar", "maintenance", "info", "commandline"},
}

# Inside the console the cell model, the error codes and the files are its
# base; the printer stands on the base, the terminal on both.
CONSOLE_STANDS_ON = {
    "": {"files"},
    "files": {""},
    "printer": {"", "files"},
    "terminal": {"", "files", "printer"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def part(path: pathlib.PurePath) -> str:
    return path.parts[0] if len(path.parts) > 1 else ""


def console_part(path: pathlib.PurePath) -> str:
    return path.parts[1] if len(path.parts) > 2 else ""


def main() -> int:
    src = pathlib.Path(sys.argv[1])
    wrong = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp"):
            continue
        here = file.relative_to(src)
        if here.name == "main.cpp":
            continue
        for target in INCLUDE.findall(file.read_text(errors="replace")):
            there = pathlib.PurePath(target)
            mine, theirs = part(here), part(there)
            if mine not in STANDS_ON:
                wrong.append(f"{here}: folder {mine or '.'} has no place among the layers")
                break
            if mine == theirs:
                if mine == "console":
                    a, b = console_part(here), console_part(there)
                    if a != b and b not in CONSOLE_STANDS_ON.get(a, set()):
                        wrong.append(f"{here}: includes {target}, beside or above console/{a or '.'}")
                continue
            if theirs not in STANDS_ON[mine]:
                wrong.append(f"{here}: includes {target}, which is not below {mine}/")
    for line in wrong:
        print(line)
    if not wrong:
        print("every include points down a layer")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
