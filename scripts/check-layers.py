#!/usr/bin/env python3
"""Fails when an #include runs against the layer order of the code.

Dependencies point down: host -> plugin -> subsystems -> platform. Every folder of sources
belongs to one unit of the table below; a unit may include its own headers and those of the
units it lists, and of what those list in turn. Anything else (a header of a unit above, or of
one beside it) is reported with the file and line. Qt headers are for the Qt renderer alone.

Usage: scripts/check-layers.py [ROOT]   (ROOT defaults to the project folder)
"""

import os
import re
import sys

# The stand-ins every subsystem may use: the whole platform except the Qt renderer, which
# only the plug-in and the host start.
PLATFORM = "platform"

# Unit (a folder, the longest matching one wins): the units it includes directly, lowest first.
# A unit names only units listed above it, so the order can have no cycle.
LAYERS = [
    ("platform/core", []),
    ("platform/fs", ["platform/core"]),
    ("platform/base64", ["platform/fs"]),
    ("platform/ini", ["platform/fs"]),
    ("platform/registry", ["platform/fs"]),
    ("platform/shell", ["platform/fs"]),
    ("platform/spooler", ["platform/fs"]),
    ("platform/graphics", ["platform/fs"]),
    ("platform/ui", ["platform/graphics", "platform/shell"]),
    ("platform/ui/qt", ["platform/ui"]),
    # Subsystems. raster holds the row record that the screening routines fill and the
    # printer engines encode, so it sits below both; the engine drives the screening.
    ("raster", []),
    ("screen", ["raster", PLATFORM]),
    ("engine", ["screen"]),
    ("color", [PLATFORM]),
    ("profiles", ["color"]),
    ("calibration", ["profiles"]),
    ("gmatools", ["profiles"]),
    # The host contract (records, item numbers, signatures) and the job's status window are
    # all of the plug-in that code outside it may see.
    ("plugin/host_contract.h", ["color", PLATFORM]),
    ("plugin/uprintstatusform", ["plugin/host_contract.h"]),
    # The presets and the custom print mode pages: the settings dialog's, drawn by the tools.
    ("plugin/upresets", ["plugin/host_contract.h", "profiles"]),
    ("plugin/uplugincustomform", ["plugin/upresets"]),
    ("plugin", ["engine", "calibration", "gmatools", "platform/ui/qt", "plugin/uprintstatusform",
                "plugin/uplugincustomform"]),
    # The build-time and user tools work on the subsystems, never through the plug-in.
    ("tools", ["engine", "calibration", "gmatools"]),
    # The RIP stand-in reaches the module only through its exports: the host contract and the
    # platform, nothing else of the tree.
    ("host", ["plugin/host_contract.h"]),
    # The CUPS driver: a raster filter that plays the host like the RIP stand-in.
    ("cups", ["host"]),
    # The offline tools work with the subsystems (and the RIP stand-in's module loader).
    ("host/tools", ["host", "tools", "cups", "plugin/uprintstatusform", "platform/ui/qt",
                    "plugin/uplugincustomform"]),
    # The command line dispatches to both.
    ("host/main.cpp", ["host/tools"]),
]

# Tests, benchmarks and fuzz targets may include whatever they exercise, and are included by
# nobody else.
ANYTHING = ["tests", "bench", "fuzz"]

# Where Qt headers may be included: the renderer and its tests.
QT_ALLOWED = ["platform/ui/qt", "tests/platform/ui_qt"]

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")
QUOTED = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
QT_HEADER = re.compile(r"^\s*#\s*include\s*<(Q[A-Za-z0-9_]*|Qt[A-Za-z0-9_]*/[^>]*)>")


def closure():
    """Every unit with the set of units it may include (itself included)."""
    allowed = {}
    platform = set()
    for unit, below in LAYERS:
        reach = {unit}
        for b in below:
            if b == PLATFORM:
                reach |= platform
                continue
            if b not in allowed:
                sys.exit(f"check-layers: {unit} names {b}, which is not listed below it")
            reach |= allowed[b]
        allowed[unit] = reach
        if unit.startswith("platform/") and unit != "platform/ui/qt":
            platform |= reach
    return allowed


def unit_of(path):
    """The unit a path below the root belongs to: the longest folder that holds it, or a unit
    named by the file itself (with or without its suffix)."""
    best = None
    for unit in [u for u, _ in LAYERS] + ANYTHING:
        if path == unit or path.startswith(unit + "/") or os.path.splitext(path)[0] == unit:
            if best is None or len(unit) > len(best):
                best = unit
    return best


def sources(root):
    for folder, dirs, files in os.walk(root):
        # Build folders (their generated sources) and hidden folders are not the tree.
        dirs[:] = sorted(d for d in dirs if not d.startswith(".")
                         and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt")))
        for f in sorted(files):
            if f.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, f), root)


def target_of(root, path, included):
    """The path below the root that an include names: beside the including file if it is
    there, else from the root as the build's include folders resolve it."""
    beside = os.path.normpath(os.path.join(os.path.dirname(path), included))
    if os.path.isfile(os.path.join(root, beside)):
        return beside
    return os.path.normpath(included)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    allowed = closure()
    faults = []
    for path in sources(root):
        unit = unit_of(path)
        if unit is None:
            faults.append(f"{path}: no layer for this folder (add it to the table in "
                          f"scripts/check-layers.py)")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            qt = QT_HEADER.match(line)
            if qt and not any(path.startswith(u + "/") for u in QT_ALLOWED):
                faults.append(f"{path}:{number}: includes <{qt.group(1)}>: only platform/ui/qt "
                              f"uses Qt")
                continue
            m = QUOTED.match(line)
            if not m:
                continue
            target = target_of(root, path, m.group(1))
            other = unit_of(target)
            if other is None or other == unit or unit in ANYTHING:
                continue
            if other not in allowed.get(unit, set()):
                above = unit in allowed.get(other, set())
                faults.append(f'{path}:{number}: includes "{m.group(1)}": {unit} may not include '
                              f"{other} ({'it sits above' if above else 'it is not below'} "
                              f"{unit})")
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} fault(s) against the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
