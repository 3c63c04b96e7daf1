#!/usr/bin/env python3
"""check-layers.py [--root DIR] [--rules FILE] | --self-test

Checks the tree against the house's layers (scripts/layers.txt): every #include of every source
and header, tests included, and every link of every CMakeLists.txt and .cmake file
(target_link_libraries, and the LIBS of add_project_test). It prints one line for each
  upward     an include or link of a folder it has no arrow to (a layer up, or sideways),
  forbidden  an include, link or arrow across a line the house forbids,
  bare       a project header named without its folder from the root,
  twin       a header that shares its name with another,
  unknown    a file, target or rule outside every folder of the rules,
and exits 1 when it printed any. --self-test runs the check over small fixture trees instead."""

import argparse
import os
import re
import subprocess
import sys
import tempfile

SOURCE_SUFFIXES = (".cpp", ".cc", ".c", ".h", ".hpp")
INCLUDE = re.compile(r'\s*#\s*include\s*([<"])([^>"]+)[>"]')
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES"}


class Rules:
    def __init__(self, text, where="rules"):
        self.arrows = {}  # folder -> folders it uses directly
        self.test_arrows = {}  # "tests/X" or "tests/*" -> folders
        self.targets = {}  # target name -> folder, for targets defined outside their folder
        self.forbidden = []  # (from patterns, to patterns, line number)
        self.problems = []
        for number, raw in enumerate(text.splitlines(), 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            if words[0] == "target" and len(words) == 3:
                self.targets[words[1]] = words[2]
            elif words[0] == "forbid" and ":" in line:
                left, right = line[len("forbid"):].split(":", 1)
                self.forbidden.append((left.split(), right.split(), number))
            elif words[0].endswith(":"):
                folder = words[0][:-1].rstrip("/")
                uses = [w.rstrip("/") for w in words[1:]]
                if folder.startswith("tests/"):
                    self.test_arrows.setdefault(folder, []).extend(uses)
                else:
                    self.arrows.setdefault(folder, []).extend(uses)
            else:
                self.problems.append(f"unknown    {where}:{number}: not a rule: {raw.strip()}")
        for folder, uses in list(self.arrows.items()) + list(self.test_arrows.items()):
            for used in uses:
                if used not in self.arrows and not (used.startswith("tests/") and self.folder_of(used[6:])):
                    self.problems.append(f"unknown    {where}: {folder} uses {used}, which has no rule")
        for folder in self.test_arrows:
            if folder != "tests/*" and not self.folder_of(folder[len("tests/"):]):
                self.problems.append(f"unknown    {where}: {folder} mirrors no folder of the rules")
        for name, folder in self.targets.items():
            if folder not in self.arrows:
                self.problems.append(f"unknown    {where}: target {name} is put in {folder}, which has no rule")
        self.reach = {folder: self._closure([folder]) for folder in self.arrows}
        # An arrow across a forbidden line is wrong before any file uses it.
        for folder in self.arrows:
            for below in sorted(self.reach[folder] - {folder}):
                line = self.forbidding(folder, below)
                if line:
                    self.problems.append(
                        f"forbidden  {where}: the arrows let {folder} use {below}, across the line of line {line}")

    def _closure(self, start):
        seen, todo = set(), list(start)
        while todo:
            folder = todo.pop()
            if folder in seen:
                continue
            seen.add(folder)
            todo.extend(self.arrows.get(folder, []))
        return seen

    def folder_of(self, path):
        """The deepest folder of the rules that holds path (a file or folder), or None."""
        best = None
        for folder in self.arrows:
            if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
                best = folder
        return best

    @staticmethod
    def _matches(pattern, folder):
        if pattern.endswith("/*"):
            base = pattern[:-2]
            return folder == base or folder.startswith(base + "/")
        return folder == pattern.rstrip("/")

    def forbidding(self, user, used):
        """The number of the forbid line between two of the system's folders, or None."""
        for left, right, number in self.forbidden:
            if any(self._matches(p, user) for p in left) and any(self._matches(p, used) for p in right):
                return number
        return None

    def unit_of(self, path):
        """(is a test, folder) for a file or folder of the tree; folder None when no rule holds it."""
        if path.startswith("tests/"):
            return True, self.folder_of(path[len("tests/"):])
        return False, self.folder_of(path)

    def allowed(self, user_unit):
        """The units a unit may use: (system folders, test folders)."""
        is_test, folder = user_unit
        if not is_test:
            return self.reach[folder], set()
        extra = self.test_arrows.get("tests/*", []) + self.test_arrows.get("tests/" + folder, [])
        system = self._closure([folder] + [u for u in extra if not u.startswith("tests/")])
        tests = set(system) | {u[len("tests/"):] for u in extra if u.startswith("tests/")}
        return system, tests

    def judge(self, user_unit, used_unit):
        """None when user may use used, else (kind, why)."""
        user_test, user = user_unit
        used_test, used = used_unit
        system, tests = self.allowed(user_unit)
        if used_test:
            if used in tests:
                return None
            return "upward", f"tests/{used_name(user_unit)} has no arrow to tests/{used}"
        if not user_test:
            line = self.forbidding(user, used)
            if line:
                return "forbidden", f"{user} may not use {used} (line {line} of the rules)"
        if used in system:
            return None
        return "upward", f"{used_name(user_unit)} has no arrow to {used}"


def used_name(unit):
    return ("tests/" if unit[0] else "") + unit[1]


def tree_files(root):
    """Every file of the tree, relative to root: git's list (without what it ignores, such as build
    folders) where root is a checkout, else every file but those of hidden and build folders."""
    if os.path.exists(os.path.join(root, ".git")):
        try:
            listed = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard"],
                                    capture_output=True, text=True, check=True).stdout.split("\n")
            return sorted(f for f in listed if f and os.path.isfile(os.path.join(root, f)))
        except (OSError, subprocess.CalledProcessError):
            pass
    found = []
    for here, dirs, names in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build") and d != "node_modules"]
        found.extend(os.path.relpath(os.path.join(here, n), root) for n in names)
    return sorted(found)


def check_includes(root, rules, files, problems):
    present = set(files)
    by_tail = {}
    for f in files:
        parts = f.split("/")
        for i in range(len(parts)):
            by_tail.setdefault("/".join(parts[i:]), []).append(f)
    headers = {}
    for f in files:
        if f.endswith((".h", ".hpp")):
            headers.setdefault(os.path.basename(f), []).append(f)
    for name, same in sorted(headers.items()):
        if len(same) > 1:
            problems.append(f"twin       {same[0]}: {name} is also {' and '.join(same[1:])}")
    for f in files:
        if not f.endswith(SOURCE_SUFFIXES):
            continue
        user = rules.unit_of(f)
        if user[1] is None:
            problems.append(f"unknown    {f}: no rule holds its folder")
            continue
        here = os.path.dirname(f)
        with open(os.path.join(root, f), errors="replace") as text:
            for number, line in enumerate(text, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                quoted, name = m.group(1) == '"', m.group(2)
                where = f"{f}:{number}"
                beside = os.path.normpath(os.path.join(here, name))
                if name in present or name.startswith("generated/"):
                    target = name
                elif not quoted:
                    continue  # a system header
                elif beside in present:
                    problems.append(f'bare       {where}: "{name}" is found beside the file; name it "{beside}"')
                    target = beside
                elif name in by_tail:
                    found = " or ".join(by_tail[name])
                    problems.append(f'bare       {where}: "{name}" is found only through an include path: {found}')
                    target = by_tail[name][0]
                else:
                    continue  # a system header in quotes
                used = rules.unit_of(target)
                if used[1] is None:
                    problems.append(f'unknown    {where}: "{name}" lies outside every folder of the rules')
                    continue
                verdict = rules.judge(user, used)
                if verdict:
                    problems.append(f'{verdict[0]:<10} {where}: includes "{name}": {verdict[1]}')


def cmake_calls(text):
    """(command, arguments, line number) of each call, comments removed, calls over several lines."""
    text = re.sub(r"#[^\n]*", "", text)
    for m in re.finditer(r"\b(\w+)\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)", text):
        yield m.group(1).lower(), m.group(2).split(), text.count("\n", 0, m.start()) + 1


def link_name(item):
    item = item.strip('"')
    genex = re.fullmatch(r"\$<[^>]*[:,]([\w.+-]+)>", item)
    return genex.group(1) if genex else item


def check_links(root, rules, files, problems):
    lists = [f for f in files if os.path.basename(f) == "CMakeLists.txt" or f.endswith(".cmake")]
    defined = dict(rules.targets)  # target -> folder
    calls = []
    for f in lists:
        folder = os.path.dirname(f)
        with open(os.path.join(root, f)) as text:
            for command, args, number in cmake_calls(text.read()):
                calls.append((f, folder, command, args, number))
                if command in ("add_library", "add_executable", "add_project_test") and args:
                    if args[0] not in defined and "$" not in args[0]:
                        defined[args[0]] = folder
    for f, folder, command, args, number in calls:
        if command == "target_link_libraries" and args:
            target, items = args[0], args[1:]
        elif command == "add_project_test" and "LIBS" in args:
            target = args[0]
            items = args[args.index("LIBS") + 1:]
            items = items[:next((i for i, a in enumerate(items) if a == "SOURCES"), len(items))]
        else:
            continue
        if "$" in target:
            continue  # a function's own line; its callers' lines are checked
        user = rules.unit_of(defined.get(target, folder))
        if user[1] is None:
            problems.append(f"unknown    {f}:{number}: target {target} lies outside every folder of the rules")
            continue
        for item in items:
            name = link_name(item)
            if name in LINK_KEYWORDS or "::" in name or name.startswith("$") or name.startswith("-"):
                continue
            if name not in defined:
                problems.append(f"unknown    {f}:{number}: {target} links {name}, which no CMakeLists.txt defines")
                continue
            used = rules.unit_of(defined[name])
            verdict = rules.judge(user, used)
            if verdict:
                problems.append(f"{verdict[0]:<10} {f}:{number}: {target} links {name}: {verdict[1]}")


def check(root, rules_text):
    rules = Rules(rules_text)
    problems = list(rules.problems)
    files = tree_files(root)
    check_includes(root, rules, files, problems)
    check_links(root, rules, files, problems)
    return problems


# Fixture trees for --self-test: a small house of three layers, and one change to it a row.
FIXTURE_RULES = """
platform/base:
generated:
target version generated
device: platform/base generated
device/link: device
simulator: platform/base
plugin: device/link
tests/simulator: device
forbid simulator: device/*
forbid device: device/link
"""
FIXTURE_TREE = {
    "platform/base/Clock.h": "#pragma once\n#include <vector>\n",
    "platform/base/CMakeLists.txt": "add_library(base STATIC Clock.cpp)\n",
    "device/Frame.h": '#pragma once\n#include "platform/base/Clock.h"\n#include "generated/Version.h"\n',
    "device/CMakeLists.txt": "add_library(device STATIC Frame.cpp)\ntarget_link_libraries(device PUBLIC base)\n",
    "device/link/Link.cpp": '#include "device/link/Link.h"\n#include "device/Frame.h"\n',
    "device/link/Link.h": "#pragma once\n",
    "device/link/CMakeLists.txt": "add_library(device_link STATIC Link.cpp)\n"
                                  "target_link_libraries(device_link\n  PUBLIC device base Boost::boost)\n",
    "simulator/Unit.cpp": '#include "platform/base/Clock.h"\n',
    "simulator/CMakeLists.txt": "add_library(simulator STATIC Unit.cpp)\ntarget_link_libraries(simulator PUBLIC base)\n",
    "plugin/CMakeLists.txt": 'add_library(plugin STATIC P.cpp)\n'
                             'target_link_libraries(plugin PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,device_link>")\n',
    "tests/device/Bytes.h": '#pragma once\n#include "device/Frame.h"\n',
    "tests/device/link/link_test.cpp": '#include "tests/device/Bytes.h"\n#include "device/link/Link.h"\n',
    "tests/simulator/CMakeLists.txt": "add_project_test(simulator_tests SOURCES unit_test.cpp LIBS simulator device)\n",
    "tests/simulator/unit_test.cpp": '#include "simulator/Unit.h"\n#include "device/Frame.h"\n',
    "simulator/Unit.h": "#pragma once\n",
}
SELF_TESTS = [
    # (what the row shows, files changed (None removes), extra rules, expected "kind file" of each problem)
    ("the house as it stands passes", {}, "", []),
    ("an include a layer up", {"device/Frame.cpp": '#include "plugin/P.h"\n', "plugin/P.h": "#pragma once\n"}, "",
     ["upward device/Frame.cpp:1"]),
    ("the frames including their link, one layer up and across a line",
     {"device/Frame.cpp": '#include "device/link/Link.h"\n'}, "", ["forbidden device/Frame.cpp:1"]),
    ("an include sideways, between folders with no arrow",
     {"simulator/Clash.h": '#include "plugin/P.h"\n', "plugin/P.h": "#pragma once\n"}, "",
     ["upward simulator/Clash.h:1"]),
    ("the platform including a layer above it", {"platform/base/Clock.cpp": '\n#include "device/Frame.h"\n'}, "",
     ["upward platform/base/Clock.cpp:2"]),
    ("a link a layer up, over several lines",
     {"device/CMakeLists.txt": "add_library(device STATIC Frame.cpp)\ntarget_link_libraries(device\n"
                               "  PUBLIC base\n  PRIVATE simulator)\n"}, "",
     ["upward device/CMakeLists.txt:2"]),
    ("a link inside a generator expression", {
        "platform/base/CMakeLists.txt": "add_library(base STATIC Clock.cpp)\n"
                                        'target_link_libraries(base PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,plugin>")\n'},
     "", ["upward platform/base/CMakeLists.txt:2"]),
    ("a header named without its folder", {"device/link/Link.cpp": '#include "Link.h"\n#include "../Frame.h"\n'}, "",
     ["bare device/link/Link.cpp:1", "bare device/link/Link.cpp:2"]),
    ("a header found only through an include path", {"plugin/P.cpp": '#include "Clock.h"\n'}, "",
     ["bare plugin/P.cpp:1"]),
    ("the simulator and the system's protocol code apart, even with an arrow",
     {"simulator/Unit.cpp": '#include "device/Frame.h"\n'}, "simulator: device\n",
     ["forbidden rules", "forbidden simulator/Unit.cpp:1"]),
    ("a test of a layer including a layer above it", {"tests/device/frame_test.cpp": '#include "device/link/Link.h"\n'},
     "", ["upward tests/device/frame_test.cpp:1"]),
    ("a test using the helpers of a layer above it", {"tests/device/frame_test.cpp": '#include "tests/device/link/H.h"\n',
                                                      "tests/device/link/H.h": "#pragma once\n"}, "",
     ["upward tests/device/frame_test.cpp:1"]),
    ("a test linking a layer above it", {
        "tests/device/CMakeLists.txt": "add_project_test(device_tests SOURCES a_test.cpp LIBS device device_link)\n"},
     "", ["upward tests/device/CMakeLists.txt:1"]),
    ("a generated header only where an arrow leads to it",
     {"platform/base/Clock.cpp": '#include "generated/Version.h"\n'}, "", ["upward platform/base/Clock.cpp:1"]),
    ("two headers of one name", {"device/link/Frame.h": "#pragma once\n"}, "", ["twin device/Frame.h"]),
    ("a folder no rule holds", {"tools/Tool.cpp": "int main() {}\n"}, "", ["unknown tools/Tool.cpp"]),
]


def self_test():
    failures = 0
    for name, changes, extra_rules, expected in SELF_TESTS:
        with tempfile.TemporaryDirectory() as root:
            tree = dict(FIXTURE_TREE)
            tree.update(changes)
            for path, text in tree.items():
                if text is None:
                    continue
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as out:
                    out.write(text)
            problems = check(root, FIXTURE_RULES + extra_rules)
        got = sorted(" ".join(p.split()[:2]).rstrip(":") for p in problems)
        if got != sorted(expected):
            failures += 1
            print(f"FAIL {name}\n  want {sorted(expected)}\n  got  {got}")
            for p in problems:
                print("       " + p)
        else:
            print(f"pass {name}")
    print(f"check-layers self-test: {len(SELF_TESTS) - failures} passed, {failures} failed")
    return 1 if failures else 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.dirname(here), help="the tree to check (default: this checkout)")
    parser.add_argument("--rules", help="the rules (default: ROOT/scripts/layers.txt)")
    parser.add_argument("--self-test", action="store_true", help="check fixture trees instead of the tree")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    rules = args.rules or os.path.join(args.root, "scripts", "layers.txt")
    with open(rules) as text:
        problems = check(args.root, text.read())
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
