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
  unresolved an include or link it cannot follow: a quoted include that names no file of the tree,
             a generated header that no CMake file generates, a link or target named through a
             variable or a generator expression of a form it does not read,
and exits 1 when it printed any. In a git checkout it reads the files git tracks (so build folders
and other untracked files stay out, and it notes the untracked sources it left out); elsewhere
every file but those of hidden and build folders. --self-test runs the check over small fixture
trees instead."""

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


def is_build_folder(path):
    """A folder a build made: CMake's cache is in it (whatever its name), or it is named build*."""
    return os.path.basename(path).startswith("build") or os.path.isfile(os.path.join(path, "CMakeCache.txt"))


def in_build_folder(root, path):
    parts = path.split("/")[:-1]
    return any(is_build_folder(os.path.join(root, *parts[:i + 1])) for i in range(len(parts)))


def git_files(root, *which):
    listed = subprocess.run(["git", "-C", root, "ls-files", *which], capture_output=True, text=True, check=True)
    return [f for f in listed.stdout.split("\n") if f and os.path.isfile(os.path.join(root, f))]


def tree_files(root):
    """(every file the check reads, relative to root; a note on what it leaves out, or None).
    In a git checkout the tree is what git tracks: a build folder of any name, and whatever else
    is not added, stays out. Elsewhere (an unpacked archive) every file is read but those of hidden
    and build folders."""
    if os.path.exists(os.path.join(root, ".git")):
        try:
            tracked = git_files(root, "--cached")
            untracked = [f for f in git_files(root, "--others", "--exclude-standard")
                         if is_checked_kind(f) and not in_build_folder(root, f)]
            note = None
            if untracked:
                note = ("note: not read, as git does not track them yet (git add what belongs to the tree): "
                        + ", ".join(sorted(untracked)))
            return sorted(tracked), note
        except (OSError, subprocess.CalledProcessError):
            outside = "git cannot list it"
    else:
        outside = "it is not a git checkout"
    found = []
    for here, dirs, names in os.walk(root):
        dirs[:] = [d for d in dirs
                   if not d.startswith(".") and d != "node_modules" and not is_build_folder(os.path.join(here, d))]
        found.extend(os.path.relpath(os.path.join(here, n), root) for n in names)
    return sorted(found), f"note: {outside}: every file of {root} is read but those of hidden and build folders"


def is_checked_kind(path):
    return path.endswith(SOURCE_SUFFIXES) or is_cmake_file(path)


def is_cmake_file(path):
    return os.path.basename(path) == "CMakeLists.txt" or path.endswith(".cmake")


def check_includes(root, rules, files, generated, problems):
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
                if name in present:
                    target = name
                elif name.startswith("generated/"):
                    if name not in generated:
                        problems.append(f'unresolved {where}: "{name}" is generated by no CMake file of the tree')
                        continue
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
                    problems.append(f'unresolved {where}: "{name}" names no file of the tree and no generated '
                                    "header (a system header goes in <>)")
                    continue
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


def generated_output(command, args):
    """The header a call generates, as included ("generated/..."), or None."""
    if command == "configure_file" and len(args) > 1:
        output = args[1]
    elif command == "file" and len(args) > 2 and args[0] in ("CONFIGURE", "GENERATE") and args[1] == "OUTPUT":
        output = args[2]
    elif command == "file" and len(args) > 1 and args[0] == "WRITE":
        output = args[1]
    else:
        return None
    m = re.search(r"(?:^|/)(generated/[^\s\"]+)", output.strip('"'))
    return m.group(1) if m else None


def link_names(item):
    """The targets a link item names, or None when the check cannot tell: a variable, or a generator
    expression other than a plain $<LINK_LIBRARY:FEATURE,a,b> or $<LINK_GROUP:FEATURE,a,b>."""
    item = item.strip('"')
    if "$" not in item:
        return [item]
    listed = re.fullmatch(r"\$<(?:LINK_LIBRARY|LINK_GROUP):\w+,([^$<>]+)>", item)
    return [name for name in listed.group(1).split(",") if name] if listed else None


def check_links(root, rules, calls, problems):
    defined = dict(rules.targets)  # target -> folder
    for f, folder, command, args, number, in_function in calls:
        if command in ("add_library", "add_executable", "add_project_test") and args:
            if args[0] not in defined and "$" not in args[0]:
                defined[args[0]] = folder
    for f, folder, command, args, number, in_function in calls:
        if command == "target_link_libraries" and args:
            target, items = args[0], args[1:]
        elif command == "add_project_test" and "LIBS" in args:
            target = args[0]
            items = args[args.index("LIBS") + 1:]
            items = items[:next((i for i, a in enumerate(items) if a == "SOURCES"), len(items))]
        else:
            continue
        if in_function:
            continue  # a function's own line, on its arguments; its callers' lines are checked
        if "$" in target:
            problems.append(f"unresolved {f}:{number}: the target {target} is named through a variable")
            continue
        user = rules.unit_of(defined.get(target, folder))
        if user[1] is None:
            problems.append(f"unknown    {f}:{number}: target {target} lies outside every folder of the rules")
            continue
        for item in items:
            names = link_names(item)
            if names is None:
                problems.append(f"unresolved {f}:{number}: {target} links {item}, which the check cannot follow: "
                                "name the targets plainly")
                continue
            for name in names:
                if name in LINK_KEYWORDS or "::" in name or name.startswith("-"):
                    continue
                if name not in defined:
                    problems.append(f"unknown    {f}:{number}: {target} links {name}, which no CMakeLists.txt defines")
                    continue
                used = rules.unit_of(defined[name])
                verdict = rules.judge(user, used)
                if verdict:
                    problems.append(f"{verdict[0]:<10} {f}:{number}: {target} links {name}: {verdict[1]}")


def read_cmake_calls(root, files):
    """(file, its folder, command, arguments, line, inside a function or macro) of every CMake call."""
    calls = []
    for f in files:
        if not is_cmake_file(f):
            continue
        depth = 0
        with open(os.path.join(root, f)) as text:
            for command, args, number in cmake_calls(text.read()):
                if command in ("endfunction", "endmacro"):
                    depth -= 1
                calls.append((f, os.path.dirname(f), command, args, number, depth > 0))
                if command in ("function", "macro"):
                    depth += 1
    return calls


def check(root, rules_text):
    """(the problems found, a note on the files the check left out or None)."""
    rules = Rules(rules_text)
    problems = list(rules.problems)
    files, note = tree_files(root)
    calls = read_cmake_calls(root, files)
    generated = {g for g in (generated_output(c[2], c[3]) for c in calls) if g}
    check_includes(root, rules, files, generated, problems)
    check_links(root, rules, calls, problems)
    return problems, note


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
    "CMakeLists.txt": "configure_file(Version.h.in ${PROJECT_BINARY_DIR}/generated/Version.h @ONLY)\n"
                      "add_library(version INTERFACE)\n",
    "cmake/Tests.cmake": 'function(add_project_test name)\n  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})\n'
                         "  add_executable(${name} ${T_SOURCES})\n"
                         "  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest)\nendfunction()\n",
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
    ("a quoted include that names no file of the tree, nor beside it",
     {"device/link/Link.cpp": '#include "device/link/Link.h"\n#include "LinkPaths.h"\n'}, "",
     ["unresolved device/link/Link.cpp:2"]),
    ("a generated header that no CMake file generates", {"device/Frame.cpp": '#include "generated/Paths.h"\n'}, "",
     ["unresolved device/Frame.cpp:1"]),
    ("links through a variable and through a generator expression inside another",
     {"device/CMakeLists.txt": "add_library(device STATIC Frame.cpp)\ntarget_link_libraries(device PUBLIC base\n"
                               '  ${EXTRA}\n  "$<$<CONFIG:Debug>:simulator>")\n'}, "",
     ["unresolved device/CMakeLists.txt:2", "unresolved device/CMakeLists.txt:2"]),
    ("a target named through a variable outside a function",
     {"simulator/CMakeLists.txt": "add_library(simulator STATIC Unit.cpp)\ntarget_link_libraries(${SIM} PUBLIC base)\n"},
     "", ["unresolved simulator/CMakeLists.txt:2"]),
    ("every name of a link group is checked",
     {"plugin/CMakeLists.txt": 'add_library(plugin STATIC P.cpp)\n'
                               'target_link_libraries(plugin PRIVATE "$<LINK_GROUP:RESCAN,simulator,device_link>")\n'},
     "", ["upward plugin/CMakeLists.txt:2"]),
    ("a build folder outside git, whatever its name, is not read",
     {"b/CMakeCache.txt": "", "b/generated/Version.h": '#include "Config.h"\n',
      "b/CMakeFiles/CompilerIdCXX/CMakeCXXCompilerId.cpp": "int main() {}\n"}, "", []),
    # In a checkout the tree is what git tracks; the last field holds files written but not added.
    ("a checkout: its tracked files are read, untracked ones and build folders are not",
     {"device/Frame.cpp": '#include "plugin/P.h"\n', "plugin/P.h": "#pragma once\n"}, "",
     ["upward device/Frame.cpp:1"],
     {"b/CMakeCache.txt": "", "b/generated/Version.h": "#pragma once\n", "tools/Tool.cpp": "int main() {}\n"}),
]


def write_files(root, files):
    for path, text in files.items():
        if text is None:
            continue
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as out:
            out.write(text)


def self_test():
    failures = skipped = 0
    for name, changes, extra_rules, expected, *untracked in SELF_TESTS:
        with tempfile.TemporaryDirectory() as root:
            tree = dict(FIXTURE_TREE)
            tree.update(changes)
            write_files(root, tree)
            if untracked:
                try:
                    for command in (["init", "-q"], ["add", "-A"]):
                        subprocess.run(["git", "-C", root, *command], check=True, capture_output=True)
                except (OSError, subprocess.CalledProcessError) as error:
                    skipped += 1
                    print(f"skip {name}: git cannot make a checkout here ({error})")
                    continue
                write_files(root, untracked[0])
            problems, _ = check(root, FIXTURE_RULES + extra_rules)
        got = sorted(" ".join(p.split()[:2]).rstrip(":") for p in problems)
        if got != sorted(expected):
            failures += 1
            print(f"FAIL {name}\n  want {sorted(expected)}\n  got  {got}")
            for p in problems:
                print("       " + p)
        else:
            print(f"pass {name}")
    passed = len(SELF_TESTS) - failures - skipped
    print(f"check-layers self-test: {passed} passed, {failures} failed, {skipped} skipped")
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
        problems, note = check(args.root, text.read())
    if note:
        print(note)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
