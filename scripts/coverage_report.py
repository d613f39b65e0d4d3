#!/usr/bin/env python3
"""Line and branch coverage per folder of src/, from the gcov counts of one build.

Usage: coverage_report.py BUILD SOURCE [GCOV] [--skip DIR]...
  BUILD   the build folder holding the .gcda files
  SOURCE  the tree's root; only its src/ is reported
  GCOV    the gcov of the compiler that built it (default gcov)
  --skip  a folder of BUILD whose counts are another compiler's (a sub-build)

A line is covered when some run executed it, in any object that holds it (a header's line
is in many); a branch likewise. Branches taken only by an exception are left out.
"""
import collections
import concurrent.futures
import json
import os
import subprocess
import sys


def gcda_files(build, skipped):
    for folder, dirs, files in os.walk(build):
        dirs[:] = [d for d in dirs if os.path.join(folder, d) not in skipped]
        for name in files:
            if name.endswith(".gcda"):
                yield os.path.join(folder, name)


def gcov_json(gcov, gcda):
    out = subprocess.run([gcov, "--json-format", "--stdout", "--branch-probabilities", "--object-directory",
                          os.path.dirname(gcda), gcda], cwd=os.path.dirname(gcda),
                         capture_output=True, check=True).stdout
    return [json.loads(line) for line in out.splitlines() if line.strip()]


def main():
    args = sys.argv[1:]
    skipped = set()
    while "--skip" in args:
        i = args.index("--skip")
        skipped.add(os.path.abspath(args[i + 1]))
        del args[i:i + 2]
    build, source = os.path.abspath(args[0]), os.path.abspath(args[1])
    gcov = args[2] if len(args) > 2 else "gcov"
    src = os.path.join(source, "src") + os.sep
    lines = {}     # (file, line) -> executed
    branches = {}  # (file, line, index) -> taken
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        for documents in pool.map(lambda f: gcov_json(gcov, f), gcda_files(build, skipped)):
            for doc in documents:
                cwd = doc.get("current_working_directory", build)
                for entry in doc["files"]:
                    path = os.path.normpath(os.path.join(cwd, entry["file"]))
                    if not path.startswith(src):
                        continue
                    for line in entry["lines"]:
                        key = (path, line["line_number"])
                        lines[key] = lines.get(key, False) or line["count"] > 0
                        kept = [b for b in line["branches"] if not b["throw"]]
                        for i, branch in enumerate(kept):
                            bkey = key + (i,)
                            branches[bkey] = branches.get(bkey, False) or branch["count"] > 0
    if not lines:
        sys.exit("coverage_report.py: no counts under " + build)

    def folder(path):
        return os.path.dirname(os.path.relpath(path, src)) or "."

    totals = collections.defaultdict(lambda: [0, 0, 0, 0])
    for (path, _), hit in lines.items():
        for name in (folder(path), "all of src/"):
            totals[name][0] += hit
            totals[name][1] += 1
    for (path, _, _), hit in branches.items():
        for name in (folder(path), "all of src/"):
            totals[name][2] += hit
            totals[name][3] += 1

    def percent(hit, total):
        return f"{100 * hit / total:5.1f} %" if total else "    -  "

    print(f"{'folder':<22} {'lines':>17} {'branches':>19}")
    for name in sorted(totals, key=lambda n: (n == "all of src/", n)):
        lh, lt, bh, bt = totals[name]
        print(f"{name:<22} {percent(lh, lt)} {lh:>4}/{lt:<4} {percent(bh, bt)} {bh:>5}/{bt:<5}")


if __name__ == "__main__":
    main()
