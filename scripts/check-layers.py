#!/usr/bin/env python3
"""check-layers.py [--root DIR] [--rules FILE] [--build BUILD] | --self-test

Checks the tree against the house's layers (scripts/layers.txt), in two passes.

The text pass (without --build) reads the sources: every #include of every source and header, tests
included, and every link of every CMakeLists.txt and .cmake file (target_link_libraries,
link_libraries, set_property of LINK_LIBRARIES, $<TARGET_OBJECTS:...> among sources, and the LIBS of
add_project_test). It reads a directive as the preprocessor does (comments out, continued lines
joined, %: for #) and a CMake call as CMake does (a # inside a quoted argument is no comment).

The build pass (--build BUILD, after a build) reads what the compiler and the linker really used:
CMake's file API reply in BUILD (every target, the sources it compiled, the targets it depends on, its
link line) and the dependency file the compiler wrote beside each object (every file that source
read). So no spelling of an include or a link escapes it, and it sees every source a build compiled,
whether git tracks it or not.

Both print one line for each
  upward     an include, read or link of a folder it has no arrow to (a layer up, or sideways),
  forbidden  an include, read, link or arrow across a line the house forbids,
  bare       a project header named otherwise than in quotes by its path from the root,
  twin       a header that shares its name with another,
  unknown    a file, target or rule outside every folder of the rules,
  unresolved what it cannot follow: a quoted include that names no file of the tree, a generated
             header that no CMake file generates, an include through a macro, a link or target
             named through a variable or a generator expression of a form it does not read, a
             compiled source whose dependency file is missing, a build without a file API reply,
and exits 1 when it printed any. In a git checkout the text pass reads the files git tracks (so build
folders and other untracked files stay out, and it notes the untracked sources it left out); elsewhere
every file but those of hidden and build folders. --self-test runs both passes over small fixture
trees and fixture builds instead."""

import argparse
import glob
import json
import os
import posixpath
import re
import shlex
import subprocess
import sys
import tempfile

SOURCE_SUFFIXES = (".cpp", ".cc", ".c", ".h", ".hpp", ".inl")
# A directive as the preprocessor reads it once comments are out and continued lines joined; %: is #.
DIRECTIVE = re.compile(r"\s*(?:#|%:)\s*include(?!\w)\s*(.*)")
HEADER_NAME = re.compile(r'([<"])([^>"]+)[>"]')
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES"}


class Rules:
    def __init__(self, text, where="rules"):
        self.arrows = {}  # folder -> folders it uses directly
        self.test_arrows = {}  # "tests/X" or "tests/*" -> folders
        self.targets = {}  # target name -> folder, for targets defined outside their folder
        self.forbidden = []  # (from patterns, to patterns, line number)
        self.problems = []
        self._reachable = {}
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
            return "upward", f"{used_name(user_unit)} has no arrow to tests/{used}"
        if not user_test:
            line = self.forbidding(user, used)
            if line:
                return "forbidden", f"{user} may not use {used} (line {line} of the rules)"
        if used in system:
            return None
        return "upward", f"{used_name(user_unit)} has no arrow to {used}"

    def reachable(self, user_unit):
        """Every unit that user may use directly or through the test helpers it may use: a build lists
        what a source read and what a target linked, not through which helper."""
        if user_unit not in self._reachable:
            seen, todo = {user_unit}, [user_unit]
            while todo:
                system, tests = self.allowed(todo.pop())
                for unit in [(False, f) for f in system] + [(True, f) for f in tests]:
                    if unit not in seen:
                        seen.add(unit)
                        todo.append(unit)
            self._reachable[user_unit] = seen
        return self._reachable[user_unit]

    def judge_built(self, user_unit, used_unit):
        """judge() for what a build used, which may come through a test helper's own arrows."""
        verdict = self.judge(user_unit, used_unit)
        if verdict and verdict[0] == "upward" and used_unit in self.reachable(user_unit):
            return None
        return verdict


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
            lines = list(include_directives(text.read()))
        for number, rest in lines:
            where = f"{f}:{number}"
            m = HEADER_NAME.match(rest)
            if not m:
                problems.append(f"unresolved {where}: includes through a macro ({rest.strip() or 'nothing'}), which "
                                "the text pass cannot follow: name the header (the build pass reads what it was)")
                continue
            quoted, name = m.group(1) == '"', m.group(2)
            spelled = f'"{name}"' if quoted else f"<{name}>"
            # // and .. name the same file to the compiler; an angle include finds a file of the tree too.
            canonical = posixpath.normpath(name)
            beside = os.path.normpath(os.path.join(here, name))
            if canonical in present:
                target = canonical
                if not quoted or name != canonical:
                    problems.append(f'bare       {where}: {spelled} is a file of the tree; name it "{canonical}"')
            elif canonical.startswith("generated/"):
                if canonical not in generated:
                    problems.append(f'unresolved {where}: {spelled} is generated by no CMake file of the tree')
                    continue
                target = canonical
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
                problems.append(f'unknown    {where}: {spelled} lies outside every folder of the rules')
                continue
            verdict = rules.judge(user, used)
            if verdict:
                problems.append(f'{verdict[0]:<10} {where}: includes {spelled}: {verdict[1]}')


def include_directives(text):
    """(line, what follows the word include) of each #include, as the preprocessor reads the text:
    continued lines joined, comments taken out (a directive may follow one), string and character
    literals and the header name of a directive kept whole, %: read as #."""
    physical = text.split("\n")
    in_comment = False
    i = 0
    while i < len(physical):
        first, line = i + 1, physical[i].rstrip("\r")
        while line.endswith("\\") and i + 1 < len(physical):
            i += 1
            line = line[:-1] + physical[i].rstrip("\r")
        i += 1
        if not in_comment and "/" not in line:
            kept, j = [line], len(line)  # no comment to take out
        else:
            kept, j = [], 0
        while j < len(line):
            if in_comment:
                end = line.find("*/", j)
                if end < 0:
                    break
                in_comment, j = False, end + 2
                kept.append(" ")
            elif line.startswith("//", j):
                break
            elif line.startswith("/*", j):
                in_comment, j = True, j + 2
            elif line[j] in "\"'<":
                literal = LITERAL.match(line, j)
                if line[j] == "<" and not DIRECTIVE.fullmatch("".join(kept) + "<"):
                    literal = None  # only a directive's <...> is a header name
                if literal:
                    kept.append(literal.group(0))
                    j = literal.end()
                else:
                    kept.append(line[j])
                    j += 1
            else:
                kept.append(line[j])
                j += 1
        m = DIRECTIVE.match("".join(kept))
        if m:
            yield first, m.group(1)


# A string or character literal, or the <...> of a header name; a ' that starts none (a digit
# separator) stays a plain character.
LITERAL = re.compile(r'"(?:\\.|[^"\\])*"?|\'(?:\\.[^\']*|[^\'\\])\'|<[^>]*>')


def cmake_calls(text):
    """(command, arguments, line number) of each call as CMake reads it: a # outside a quoted or
    bracket argument starts a comment (#[[...]] one over several lines), a quoted or bracket argument
    is one argument (its quotes taken off), and a call may run over several lines."""
    i, line = 0, 1

    def skip_comment(i, line):
        bracket = CMAKE_BRACKET.match(text, i + 1)
        end = text.find(f"]{bracket.group(1)}]", bracket.end()) if bracket else -1
        if bracket and end >= 0:
            return end + len(bracket.group(1)) + 2, line + text.count("\n", i, end)
        end = text.find("\n", i)
        return (len(text) if end < 0 else end), line

    while i < len(text):
        call = CMAKE_CALL.match(text, i)
        if text[i] == "#":
            i, line = skip_comment(i, line)
        elif call and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            name, number, args, depth, i = call.group(1).lower(), line, [], 0, call.end()
            while i < len(text):
                c = text[i]
                bracket = CMAKE_BRACKET.match(text, i)
                if c == "#":
                    i, line = skip_comment(i, line)
                elif c in " \t\r\n":
                    line += c == "\n"
                    i += 1
                elif c == "(":
                    depth, i = depth + 1, i + 1
                elif c == ")":
                    i += 1
                    if depth == 0:
                        break
                    depth -= 1
                elif c == '"' or bracket:
                    if bracket:
                        close = f"]{bracket.group(1)}]"
                        end = text.find(close, bracket.end())
                        end = len(text) if end < 0 else end
                        value, after = text[bracket.end():end], end + len(close)
                    else:
                        quoted = CMAKE_QUOTED.match(text, i)
                        value, after = quoted.group(1), quoted.end()
                    args.append(value)
                    line += text.count("\n", i, after)
                    i = after
                else:
                    unquoted = CMAKE_UNQUOTED.match(text, i)
                    args.append(unquoted.group(0))
                    i = unquoted.end()
            yield name, args, number
        else:
            line += text[i] == "\n"
            i += 1


CMAKE_CALL = re.compile(r"([A-Za-z_]\w*)[ \t]*\(")
CMAKE_BRACKET = re.compile(r"\[(=*)\[")
CMAKE_QUOTED = re.compile(r'"((?:\\.|[^"\\])*)"?', re.S)
CMAKE_UNQUOTED = re.compile(r'(?:\\.|[^\s()#"\\])+')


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


def link_uses(calls):
    """(file, line, the target that links, how it links, the items) of each link the CMake files write:
    target_link_libraries, the LIBS of add_project_test, set_property of a target's LINK_LIBRARIES or
    INTERFACE_LINK_LIBRARIES, $<TARGET_OBJECTS:...> among a target's sources, and link_libraries
    (target None: every target its folder defines after it)."""
    for f, folder, command, args, number, in_function in calls:
        if in_function or not args:
            continue  # a function's own line, on its arguments; its callers' lines are checked
        if command == "target_link_libraries":
            yield f, number, args[0], "links", args[1:]
        elif command == "add_project_test" and "LIBS" in args:
            items = args[args.index("LIBS") + 1:]
            yield f, number, args[0], "links", items[:next(
                (i for i, a in enumerate(items) if a in ("SOURCES", "BUSY", "SHARDS")), len(items))]
        elif command == "link_libraries":
            yield f, number, None, "links", args
        elif command == "set_property" and args[0] == "TARGET" and "PROPERTY" in args:
            at = args.index("PROPERTY")
            if args[at + 1:at + 2] in (["LINK_LIBRARIES"], ["INTERFACE_LINK_LIBRARIES"]):
                for target in args[1:at]:
                    if target not in ("APPEND", "APPEND_STRING"):
                        yield f, number, target, "links", args[at + 2:]
        if command in ("add_library", "add_executable", "add_project_test", "target_sources"):
            objects = [name for a in args[1:] for name in re.findall(r"\$<TARGET_OBJECTS:([^>]*)>", a)]
            if objects:
                yield f, number, args[0], "takes the objects of", objects


def check_links(root, rules, calls, problems):
    defined = dict(rules.targets)  # target -> folder
    for f, folder, command, args, number, in_function in calls:
        if command in ("add_library", "add_executable", "add_project_test") and args:
            if args[0] not in defined and "$" not in args[0]:
                defined[args[0]] = folder
    for f, number, target, verb, items in link_uses(calls):
        if target is not None and "$" in target:
            problems.append(f"unresolved {f}:{number}: the target {target} is named through a variable")
            continue
        # link_libraries links into the targets its folder defines after it.
        who = "link_libraries" if target is None else target
        user = rules.unit_of(os.path.dirname(f) if target is None else defined.get(target, os.path.dirname(f)))
        if user[1] is None:
            problems.append(f"unknown    {f}:{number}: {'' if target is None else 'target '}{who} lies outside every "
                            "folder of the rules")
            continue
        for item in (part for item in items for part in item.split(";") if part):
            names = link_names(item)
            if names is None:
                problems.append(f"unresolved {f}:{number}: {who} {verb} {item}, which the check cannot follow: "
                                "name the targets plainly")
                continue
            for name in names:
                if name in LINK_KEYWORDS or "::" in name or name.startswith("-"):
                    continue
                if name not in defined:
                    problems.append(f"unknown    {f}:{number}: {who} {verb} {name}, which no CMakeLists.txt defines")
                    continue
                used = rules.unit_of(defined[name])
                verdict = rules.judge(user, used)
                if verdict:
                    problems.append(f"{verdict[0]:<10} {f}:{number}: {who} {verb} {name}: {verdict[1]}")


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


# The build pass: what a build really compiled and linked.
# A dependency that only orders a build uses no code of the other target.
ORDER_ONLY = {"add_dependencies"}
QUERY = os.path.join(".cmake", "api", "v1", "query", "codemodel-v2")


class BuildUnreadable(Exception):
    pass


def read_json(path):
    with open(path) as text:
        return json.load(text)


def file_api_targets(build):
    """(the codemodel's paths, every target's reply) of CMake's file API reply in build."""
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
    if not indexes:
        raise BuildUnreadable(f"{build} holds no reply of CMake's file API: configure it with the query "
                              f"{QUERY} in place (scripts/build.sh writes it before it configures)")
    entry = read_json(indexes[-1]).get("reply", {}).get("codemodel-v2", {})
    if "jsonFile" not in entry:
        raise BuildUnreadable(f"the file API reply in {build} holds no codemodel-v2: place the query {QUERY} and "
                              "configure again")
    codemodel = read_json(os.path.join(reply, entry["jsonFile"]))
    targets = [read_json(os.path.join(reply, ref["jsonFile"]))
               for configuration in codemodel["configurations"] for ref in configuration["targets"]]
    return codemodel["paths"], targets


def read_depfile(path):
    """(the object, the files its compile read) as a dependency file lists them in make's syntax."""
    with open(path, errors="replace") as text:
        first = re.sub(r"\\\r?\n", " ", text.read()).split("\n", 1)[0]
    rule = re.match(r"((?:\\.|[^:\\])*):(?=\s|$)", first)
    words = re.findall(r"(?:\\.|[^\s\\])+", first[rule.end():] if rule else "")
    return rule.group(1).strip() if rule else "", [re.sub(r"\\(.)", r"\1", w).replace("$$", "$") for w in words]


def within(path, folder):
    return path == folder or path.startswith(folder + os.sep)


class BuildMap:
    """Where the files of a build lie: the tree, the build's generated headers, a target's own
    folder of objects (its objects and precompiled header), elsewhere in a build folder, or outside
    (a system header or library)."""

    def __init__(self, root, build, targets):
        self.root, self.build = os.path.realpath(root), os.path.realpath(build)
        self.object_dirs = {}  # a target's folder of objects -> the target
        self.artifacts = {}  # a target's artifact -> the target
        for t in targets:
            self.object_dirs[self.target_dir(t)] = t["name"]
            for artifact in t.get("artifacts", []):
                self.artifacts[os.path.realpath(os.path.join(self.build, artifact["path"]))] = t["name"]
        self.by_library_name = {}  # -lNAME -> the target
        for artifact, name in self.artifacts.items():
            stem = re.fullmatch(r"lib(.+?)\.(?:a|so)(?:\.[\d.]+)?", os.path.basename(artifact))
            if stem:
                self.by_library_name[stem.group(1)] = name
        self._places = {}

    def target_dir(self, t):
        return os.path.normpath(os.path.join(self.build, t["paths"]["build"], "CMakeFiles", t["name"] + ".dir"))

    def real(self, path, cwd):
        return self.place(path, cwd)[2]

    def place(self, path, cwd):
        """(kind, what, real path): kind and what are "source" and the path in the tree, "generated"
        and "generated/...", "target" and its name, "build" or "outside" and the path."""
        key = os.path.join(cwd, path)
        if key not in self._places:
            real = os.path.realpath(key)
            if within(real, self.build):
                rel = os.path.relpath(real, self.build).replace(os.sep, "/")
                owner = next((n for d, n in self.object_dirs.items() if within(real, d)), None)
                if owner:
                    where = ("target", owner)
                elif rel.startswith("generated/"):
                    where = ("generated", rel)
                else:
                    where = ("build", rel)
            elif within(real, self.root):
                rel = os.path.relpath(real, self.root).replace(os.sep, "/")
                where = ("build", rel) if in_build_folder(self.root, rel) else ("source", rel)
            else:
                where = ("outside", real)
            self._places[key] = where + (real,)
        return self._places[key]

    def linked(self, fragment, cwd):
        """The targets a link line's fragment names: a library or object file by its path, or -lNAME."""
        found = []
        try:
            words = shlex.split(fragment)
        except ValueError:
            words = fragment.split()
        for word in words:
            for part in word.split(",") if word.startswith("-Wl,") else [word]:
                if part.startswith("-l") and part[2:] in self.by_library_name:
                    found.append(self.by_library_name[part[2:]])
                elif not part.startswith("-"):
                    kind, owner, real = self.place(part, cwd)
                    if real in self.artifacts:
                        found.append(self.artifacts[real])
                    elif kind == "target":
                        found.append(owner)  # an object file
        return found


def where_from(t, backtrace):
    """file:line of the command a backtrace of a target's reply names, and the call it came from."""
    graph = t.get("backtraceGraph", {})
    if backtrace is None:
        backtrace = t.get("backtrace")
    if backtrace is None:
        return t["paths"]["source"] + "/CMakeLists.txt"
    node = graph["nodes"][backtrace]
    here = f"{graph['files'][node['file']]}:{node.get('line', 0)}"
    while "parent" in node and "line" in graph["nodes"][node["parent"]]:
        node = graph["nodes"][node["parent"]]
    outer = f"{graph['files'][node['file']]}:{node.get('line', 0)}"
    return here if outer == here else f"{here} (called from {outer})"


def command_of(t, backtrace):
    graph = t.get("backtraceGraph", {})
    node = graph.get("nodes", [])[backtrace] if backtrace is not None else {}
    return graph["commands"][node["command"]] if "command" in node else None


def used_targets(t, places, by_id):
    """{target: where the use is written} of every other target whose code t takes: its objects among
    t's sources, a dependency CMake made for a link, a library or object on t's link line. A target
    whose precompiled header t shares (it is among t's sources) gives t no code: what the header
    holds is judged in that target's own compile."""
    found, shared = {}, set()
    for s in t.get("sources", []):
        kind, owner, _ = places.place(s["path"], places.root)
        if kind == "target" and s["path"].endswith((".o", ".obj")):
            found.setdefault(owner, where_from(t, s.get("backtrace")))
        elif kind == "target" and "compileGroupIndex" not in s:
            shared.add(owner)
    for dependency in t.get("dependencies", []):
        used = by_id[dependency["id"]]["name"] if dependency["id"] in by_id else None
        if used and used not in shared and command_of(t, dependency.get("backtrace")) not in ORDER_ONLY:
            found.setdefault(used, where_from(t, dependency.get("backtrace")))
    cwd = os.path.join(places.build, t["paths"]["build"])
    for fragment in t.get("link", {}).get("commandFragments", []):
        if fragment.get("role") == "libraries":
            for used in places.linked(fragment["fragment"], cwd):
                found.setdefault(used, where_from(t, fragment.get("backtrace")))
    found.pop(t["name"], None)
    return found


def depfiles_of(t, places, sources):
    """{source: the files its compile read} of the given sources (real paths) from the dependency
    files in t's folder of objects. The compiler lists the source among the files read (GCC first,
    Clang after a sanitizer's lists and a precompiled header's headers); of a file that lists two
    sources of t, the one whose name its object carries. A file left by a source that t no longer
    compiles lists none."""
    cwd = os.path.join(places.build, t["paths"]["build"])
    found = {}
    for here, _, names in os.walk(places.target_dir(t)):
        for depfile in (os.path.join(here, n) for n in names if n.endswith(".d")):
            obj, listed = read_depfile(depfile)
            real = [places.real(f, cwd) for f in listed]
            mine = [r for r in real if r in sources]
            mine = [r for r in mine if os.path.basename(obj).startswith(os.path.basename(r))] or mine
            if mine:
                found[mine[0]] = [f for f, r in zip(listed, real) if r != mine[0]]
    return found


def check_build(root, build, rules_text):
    """(the problems found, notes) of the build pass over the build folder build."""
    rules = Rules(rules_text)
    problems = list(rules.problems)
    try:
        paths, targets = file_api_targets(build)
    except (BuildUnreadable, OSError, ValueError, KeyError) as error:
        return problems + [f"unresolved {build}: {error}"], []
    if os.path.realpath(paths["source"]) != os.path.realpath(root):
        return problems + [f"unresolved {build}: the build was configured from {paths['source']}, not from {root}"], []
    places = BuildMap(root, paths["build"], targets)
    by_id = {t["id"]: t for t in targets}
    by_name = {t["name"]: t for t in targets}

    def unit(name):
        folder = rules.targets.get(name, by_name[name]["paths"]["source"])
        return rules.unit_of("" if folder == "." else folder)

    def judge(user, used):
        if used[1] is None:
            return "unknown", "it lies outside every folder of the rules"
        return rules.judge_built(user, used)

    uses = {t["name"]: used_targets(t, places, by_id) for t in targets}
    read, not_built = 0, []
    for t in targets:
        name = t["name"]
        compiled = [s for s in t.get("sources", []) if "compileGroupIndex" in s]
        if unit(name)[1] is None:
            if compiled or uses[name]:
                problems.append(f"unknown    {where_from(t, None)}: target {name} lies outside every folder of the "
                                "rules")
            continue
        # A target depends on all that the targets it links link in turn: a link that comes through
        # another is judged where that one makes it, when the target may use that one, or else with it
        # (CMake names the same command for both).
        verdicts = {used: judge(unit(name), unit(used)) for used in uses[name]}
        for used, where in sorted(uses[name].items()):
            through = [other for other in uses[name]
                       if other != used and used in uses[other] and other not in uses[used]]
            if not verdicts[used] or any(not verdicts[other] or uses[name][other] == where for other in through):
                continue
            problems.append(f"{verdicts[used][0]:<10} {where}: {name} links {used} (as built): {verdicts[used][1]}")
        built = any(os.path.exists(os.path.join(places.build, a["path"])) for a in t.get("artifacts", []))
        depfiles = depfiles_of(t, places, {places.real(s["path"], places.root) for s in compiled}) if compiled else {}
        cwd = os.path.join(places.build, t["paths"]["build"])
        for s in compiled:
            kind, path, source = places.place(s["path"], places.root)
            # A source of the tree reads as its folder may; one the build wrote, as its target may.
            user = rules.unit_of(path) if kind == "source" else unit(name)
            shown = path if kind == "source" else s["path"]
            if user != unit(name):
                verdict = judge(unit(name), user)
                if verdict:
                    problems.append(f"{verdict[0]:<10} {where_from(t, s.get('backtrace'))}: {name} compiles {path}: "
                                    f"{verdict[1]}")
                if user[1] is None:
                    continue
            if source not in depfiles:
                if built:
                    problems.append(f"unresolved {shown}: compiled into {name}, but the compiler left no dependency "
                                    "file of it beside the object, so what it read is unknown (the build pass needs "
                                    "the Makefiles generator with GCC or Clang)")
                elif name not in not_built:
                    not_built.append(name)
                continue
            read += 1
            reads = {}  # used unit -> the files of it read
            for f in depfiles[source]:
                kind, path, _ = places.place(f, cwd)
                if kind in ("source", "generated") and rules.unit_of(path) != user:
                    reads.setdefault(rules.unit_of(path), []).append(path)
                elif kind == "build":
                    reads.setdefault((False, None), []).append(path)  # neither the tree nor a generated header
            for used, files in sorted(reads.items(), key=lambda r: r[1]):
                verdict = judge(user, used)
                if verdict:
                    problems.append(f"{verdict[0]:<10} {shown}: read {', '.join(files)} (as built into {name}): "
                                    f"{verdict[1]}")
    notes = [f"note: the build pass read {read} dependency files and the links of {len(targets)} targets in "
             f"{paths['build']}"]
    if not_built:
        notes.append("note: not built, so not read: " + ", ".join(sorted(not_built)))
    return problems, notes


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
    ("a # inside a quoted link item hides nothing after it",
     {"device/CMakeLists.txt": "add_library(device STATIC Frame.cpp)\n"
                               'target_link_libraries(device PUBLIC base "-Wl,-Map=device#.map" simulator)\n'}, "",
     ["upward device/CMakeLists.txt:2"]),
    ("links written by link_libraries, set_property and $<TARGET_OBJECTS:...>",
     {"platform/base/CMakeLists.txt": "link_libraries(simulator)\nadd_library(base STATIC Clock.cpp)\n"
                                      "set_property(TARGET base APPEND PROPERTY LINK_LIBRARIES device)\n"
                                      "target_sources(base PRIVATE $<TARGET_OBJECTS:plugin>)\n"}, "",
     ["upward platform/base/CMakeLists.txt:1", "upward platform/base/CMakeLists.txt:3",
      "upward platform/base/CMakeLists.txt:4"]),
    ("an include spelled with // or .., or in <> though it names a file of the tree",
     {"device/Frame.cpp": '#include <plugin//P.h>\n#include "platform/../plugin/P.h"\n#include <device/Frame.h>\n',
      "plugin/P.h": "#pragma once\n"}, "",
     ["bare device/Frame.cpp:1", "upward device/Frame.cpp:1", "bare device/Frame.cpp:2", "upward device/Frame.cpp:2",
      "bare device/Frame.cpp:3"]),
    ("an include after a comment, over a continued line, as %:include, in an .inl; none inside a comment",
     {"device/Frame.inl": '/* the plugin */ #include "plugin/P.h"\n// #include "plugin/P.h"\n'
                          '/*\n#include "plugin/P.h"\n*/\n'
                          'const char* text = "/*";\n#\\\ninclude "plugin/P.h"\n%:include "plugin/P.h"\n',
      "plugin/P.h": "#pragma once\n"}, "",
     ["upward device/Frame.inl:1", "upward device/Frame.inl:7", "upward device/Frame.inl:9"]),
    ("an include through a macro", {"device/Frame.cpp": '#define PLUGIN "plugin/P.h"\n#include PLUGIN\n'}, "",
     ["unresolved device/Frame.cpp:2"]),
    ("a build folder outside git, whatever its name, is not read",
     {"b/CMakeCache.txt": "", "b/generated/Version.h": '#include "Config.h"\n',
      "b/CMakeFiles/CompilerIdCXX/CMakeCXXCompilerId.cpp": "int main() {}\n"}, "", []),
    # In a checkout the tree is what git tracks; the last field holds files written but not added.
    ("a checkout: its tracked files are read, untracked ones and build folders are not",
     {"device/Frame.cpp": '#include "plugin/P.h"\n', "plugin/P.h": "#pragma once\n"}, "",
     ["upward device/Frame.cpp:1"],
     {"b/CMakeCache.txt": "", "b/generated/Version.h": "#pragma once\n", "tools/Tool.cpp": "int main() {}\n"}),
]


# A fixture build of the fixture tree, as CMake's file API and the compiler describe one: target ->
# (the folder that defines it, its type, its sources, {target it uses: the command that made the use}),
# and the files each compiled source read. "@" marks a file of the build folder. A use made by "link
# line" or "-l" is a library on the link line only; None, objects of a target among the sources.
# A source's compile leaves a dependency file beside its object (the source first, unless its reads
# name it); one that read None left none. A .hxx among the sources is a precompiled header shared.
TLL = "target_link_libraries"
FIXTURE_BUILD_RULES = FIXTURE_RULES + "tests:\ntarget precompiled tests\ntests/device: simulator\n"
FIXTURE_TARGETS = {
    "base": ("platform/base", "STATIC_LIBRARY", ["platform/base/Clock.cpp"], {}),
    "device": ("device", "STATIC_LIBRARY", ["device/Frame.cpp"], {"base": TLL}),
    # A build orders targets without using their code.
    "device_link": ("device/link", "STATIC_LIBRARY", ["device/link/Link.cpp"],
                    {"device": TLL, "base": TLL, "simulator": "add_dependencies"}),
    "simulator": ("simulator", "STATIC_LIBRARY", ["simulator/Unit.cpp"], {"base": TLL}),
    "plugin": ("plugin", "STATIC_LIBRARY", ["plugin/P.cpp"], {"device_link": TLL, "device": TLL, "base": TLL}),
    # The tests' precompiled header: what it holds is read by its own compile.
    "precompiled": ("", "EXECUTABLE", ["@CMakeFiles/precompiled.dir/cmake_pch.hxx.cxx"], {}),
    "simulator_tests": ("tests/simulator", "EXECUTABLE",
                        ["tests/simulator/unit_test.cpp", "@CMakeFiles/precompiled.dir/cmake_pch.hxx"],
                        {"simulator": TLL, "device": TLL, "base": TLL, "precompiled": "target_precompile_headers"}),
    "link_tests": ("tests/device/link", "EXECUTABLE", ["tests/device/link/link_test.cpp"],
                   {"device_link": TLL, "device": TLL, "base": TLL}),
}
FIXTURE_READS = {
    "platform/base/Clock.cpp": ["platform/base/Clock.h", "/usr/include/c++/12/vector"],
    "device/Frame.cpp": ["device/Frame.h", "platform/base/Clock.h", "@generated/Version.h"],
    "device/link/Link.cpp": ["device/link/Link.h", "device/Frame.h", "platform/base/Clock.h", "@generated/Version.h"],
    "simulator/Unit.cpp": ["simulator/Unit.h", "platform/base/Clock.h"],
    "plugin/P.cpp": ["plugin/P.h", "device/link/Link.h", "device/Frame.h"],
    "@CMakeFiles/precompiled.dir/cmake_pch.hxx.cxx": ["@CMakeFiles/precompiled.dir/cmake_pch.hxx",
                                                      "/usr/include/gtest.h"],
    # As Clang lists them: the precompiled header before the source.
    "tests/simulator/unit_test.cpp": ["@CMakeFiles/precompiled.dir/cmake_pch.hxx", "tests/simulator/unit_test.cpp",
                                      "simulator/Unit.h", "device/Frame.h", "@generated/Version.h"],
    # A test helper brings in what its own arrows let it include.
    "tests/device/link/link_test.cpp": ["tests/device/Bytes.h", "simulator/Unit.h", "device/link/Link.h"],
    # A source no longer compiled leaves its dependency file behind.
    "device/Gone.cpp": ["plugin/P.h"],
}
BUILD_SELF_TESTS = [
    # (what the row shows, targets changed, reads changed, expected "kind where" of each problem)
    ("the build as it stands passes", {}, {}, []),
    ("a header read, however the include spelled it, by any source compiled, tracked or not",
     {"device": ("device", "STATIC_LIBRARY", ["device/Frame.cpp", "device/Untracked.cpp"], {"base": TLL})},
     {"device/Frame.cpp": ["device/Frame.h", "platform/base/../../plugin//P.h"],
      "device/Untracked.cpp": ["device/Untracked.inl", "plugin/P.h"]},
     ["upward device/Frame.cpp", "upward device/Untracked.cpp"]),
    ("links as CMake made them, whatever wrote them: link_libraries, set_property, $<TARGET_OBJECTS:...>",
     {"device": ("device", "STATIC_LIBRARY", ["device/Frame.cpp"], {"base": TLL, "simulator": "add_library"}),
      # The simulator again, as CMake lists it: through the frames, which the link may use.
      "device_link": ("device/link", "STATIC_LIBRARY", ["device/link/Link.cpp"],
                      {"device": TLL, "base": TLL, "plugin": "set_property", "simulator": TLL}),
      "base": ("platform/base", "STATIC_LIBRARY",
               ["platform/base/Clock.cpp", "@plugin/CMakeFiles/plugin_objects.dir/P.cpp.o"], {"plugin_objects": None}),
      "plugin_objects": ("plugin", "OBJECT_LIBRARY", ["plugin/P.cpp"], {})},
     {}, ["upward device/CMakeLists.txt:3", "upward device/link/CMakeLists.txt:4",
          "upward platform/base/CMakeLists.txt:3"]),
    ("a library on the link line by its path or by -l, which CMake lists as no dependency",
     {"simulator_tests": ("tests/simulator", "EXECUTABLE", ["tests/simulator/unit_test.cpp"],
                          {"simulator": TLL, "device": TLL, "plugin": "link line", "device_link": "-l"})},
     {}, ["upward tests/simulator/CMakeLists.txt:4", "upward tests/simulator/CMakeLists.txt:5"]),
    ("a file of a build folder other than its generated headers", {},
     {"device/Frame.cpp": ["device/Frame.h", "@device/Paths.h"]}, ["unknown device/Frame.cpp"]),
    ("a target compiling a source of a folder it may not use",
     {"device": ("device", "STATIC_LIBRARY", ["device/Frame.cpp", "plugin/P.cpp"], {"base": TLL})}, {},
     ["upward device/CMakeLists.txt:1"]),
    ("a source built with no dependency file cannot be judged; a target not built is not read",
     {"device": ("device", "STATIC_LIBRARY", ["device/Frame.cpp", "device/Extra.cpp"], {"base": TLL})},
     {"device/Extra.cpp": None, "simulator/Unit.cpp": None}, ["unresolved device/Extra.cpp"]),
    ("a build without a file API reply", None, {}, ["unresolved build"]),
]


def write_build(root, targets, reads):
    """A fixture build in root/build as CMake and the compiler leave one: the file API reply, a
    dependency file beside each object, and the artifact of each target that compiled something."""
    build = os.path.join(root, "build")
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    os.makedirs(reply)
    if targets is None:
        return build

    def real(path):
        return os.path.join(build, path[1:]) if path.startswith("@") else os.path.join(root, path)

    def artifact(name):  # from the top of the build
        folder, kind, sources, _ = targets[name]
        if kind == "OBJECT_LIBRARY":
            return f"{folder}/CMakeFiles/{name}.dir/{os.path.basename(sources[0])}.o"
        return os.path.join(folder, f"lib{name}.a" if kind == "STATIC_LIBRARY" else name)

    compiled_somewhere = {s for t in targets.values() for s in t[2]}
    refs = []
    for name, (folder, kind, sources, uses) in targets.items():
        # Line 1 of the folder's CMakeLists.txt defines the target, the lines after it make its uses
        # and, last, add objects of other targets (target_sources).
        commands = ["add_library", "target_sources"] + sorted({c for c in uses.values() if c} - {"add_library"})
        nodes = [{"file": 0}] + [{"file": 0, "line": line, "command": commands.index(c or "add_library"), "parent": 0}
                                 for line, c in enumerate(["add_library", *uses.values(), "target_sources"], 1)]
        dependencies, fragments = [], []
        for node, (used, command) in enumerate(uses.items(), 2):
            library = {"role": "libraries", "backtrace": node,
                       "fragment": f"-l{used}" if command == "-l" else os.path.relpath(artifact(used), folder or ".")}
            if command not in ("link line", "-l"):
                dependencies.append({"id": f"{used}::@", **({"backtrace": node} if command else {})})
            if command in ("link line", "-l") or (kind == "EXECUTABLE" and command not in ORDER_ONLY
                                                  and targets[used][1] == "STATIC_LIBRARY"):
                fragments.append(library)
        objects = os.path.join(folder, "CMakeFiles", name + ".dir")
        entries = [{"path": os.path.relpath(real(s), root),
                    **({"isGenerated": True, "backtrace": len(nodes) - 1} if s.endswith(".o")
                       else {"backtrace": 0} if s.endswith(".hxx") else {"compileGroupIndex": 0, "backtrace": 1})}
                   for s in sources]
        # What a source compiled here read; one no longer compiled left its dependency file.
        depfiles = {s: reads[s] for s in reads if reads[s] is not None and (
            s in sources or (s not in compiled_somewhere and os.path.dirname(s) == folder))}
        write_files(build, {f"{objects}/{os.path.basename(s)}.o.d": f"{objects}/{os.path.basename(s)}.o: \\\n "
                            + " \\\n ".join(real(f) for f in ([] if s in read else [s]) + read) + "\n"
                            for s, read in depfiles.items()})
        if depfiles:
            write_files(build, {artifact(name): ""})
        refs.append({"name": name, "jsonFile": f"target-{name}.json"})
        write_files(reply, {f"target-{name}.json": json.dumps({
            "name": name, "id": f"{name}::@", "type": kind, "paths": {"source": folder or ".", "build": folder or "."},
            "backtrace": 1, "backtraceGraph": {"commands": commands, "files": [f"{folder or '.'}/CMakeLists.txt"],
                                               "nodes": nodes},
            "artifacts": [{"path": artifact(name)}], "sources": entries, "dependencies": dependencies,
            **({"link": {"commandFragments": fragments}} if kind == "EXECUTABLE" else {})})})
    write_files(reply, {
        "codemodel-v2-fixture.json": json.dumps({"paths": {"source": root, "build": build},
                                                 "configurations": [{"targets": refs}]}),
        "index-fixture.json": json.dumps({"reply": {"codemodel-v2": {"jsonFile": "codemodel-v2-fixture.json"}}})})
    return build


def write_files(root, files):
    for path, text in files.items():
        if text is None:
            continue
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as out:
            out.write(text)


def report(name, expected, problems):
    """1 when the problems are not the expected "kind where" ones, after saying so; else 0."""
    got = sorted(" ".join(p.split()[:2]).rstrip(":") for p in problems)
    if got == sorted(expected):
        print(f"pass {name}")
        return 0
    print(f"FAIL {name}\n  want {sorted(expected)}\n  got  {got}")
    for p in problems:
        print("       " + p)
    return 1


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
        failures += report(name, expected, problems)
    for name, target_changes, read_changes, expected in BUILD_SELF_TESTS:
        with tempfile.TemporaryDirectory() as root:
            write_files(root, FIXTURE_TREE)
            targets = None if target_changes is None else {**FIXTURE_TARGETS, **target_changes}
            build = write_build(root, targets, {**FIXTURE_READS, **read_changes})
            problems, _ = check_build(root, build, FIXTURE_BUILD_RULES)
            problems = [p.replace(build, "build") for p in problems]
        failures += report(name, expected, problems)
    passed = len(SELF_TESTS) + len(BUILD_SELF_TESTS) - failures - skipped
    print(f"check-layers self-test: {passed} passed, {failures} failed, {skipped} skipped")
    return 1 if failures else 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.dirname(here), help="the tree to check (default: this checkout)")
    parser.add_argument("--rules", help="the rules (default: ROOT/scripts/layers.txt)")
    parser.add_argument("--build", help="read what the build in this folder compiled and linked, not the sources")
    parser.add_argument("--self-test", action="store_true", help="check fixture trees and builds instead of the tree")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    rules = args.rules or os.path.join(args.root, "scripts", "layers.txt")
    with open(rules) as text:
        if args.build:
            problems, notes = check_build(args.root, args.build, text.read())
        else:
            problems, note = check(args.root, text.read())
            notes = [note] if note else []
    for line in notes + problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
