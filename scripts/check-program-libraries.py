#!/usr/bin/env python3
"""Fails when the program loads one of the folders' shared libraries.

The program is linked from the folders' object files; their shared libraries are there for the
layer check, the tests and the benchmarks. One of them loaded by the program would bring a
second copy of its folder's code and tables beside the program's own.

    check-program-libraries.py PROGRAM LIBRARY...
        fails when the dynamic loader would load one of the LIBRARY files for PROGRAM
    check-program-libraries.py --loaded EXECUTABLE LIBRARY...
        the check of the check: fails unless it would load one of them for EXECUTABLE
"""

import os
import subprocess
import sys


def loaded(executable):
    """The file names of the shared libraries the dynamic loader loads for executable."""
    result = subprocess.run(["ldd", executable], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"ldd {executable} failed: {result.stderr.strip()}")
    names = set()
    for line in result.stdout.splitlines():
        first = line.split()[0] if line.split() else ""
        if first:
            names.add(os.path.basename(first))
    # what every C++ program loads: without it the listing is not one to judge by
    if not any(name.startswith("libc.so") for name in names):
        sys.exit(f"ldd {executable} listed no C library:\n{result.stdout}")
    return names


def main(args):
    expect_loaded = bool(args) and args[0] == "--loaded"
    if expect_loaded:
        args = args[1:]
    if len(args) < 2:
        sys.exit(__doc__)
    executable, libraries = args[0], [os.path.basename(a) for a in args[1:]]
    found = sorted(loaded(executable) & set(libraries))
    if expect_loaded:
        if not found:
            print(f"{executable} loads none of {', '.join(libraries)}")
            return 1
        print(f"{executable} loads {', '.join(found)}, as expected")
        return 0
    if found:
        print(f"{executable} loads {', '.join(found)}")
        return 1
    print(f"{executable} loads none of {', '.join(libraries)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
