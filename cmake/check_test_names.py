#!/usr/bin/env python3
"""Checks that every test of the build is named by words, as its results and
ctest -R refer to it: no parameter's printed value (a record printed as its
bytes, addresses included, differs from run to run), no parameter's index.

    check_test_names.py CTEST BUILD_DIR
"""

import json
import re
import subprocess
import sys

NAME = re.compile(r"^[A-Za-z][\w.-]*(/[A-Za-z][\w.-]*)*$")


def main():
    ctest, build = sys.argv[1:3]
    listing = subprocess.run([ctest, "--show-only=json-v1", "--test-dir", build], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, check=True)
    names = [test["name"] for test in json.loads(listing.stdout)["tests"]]
    bad = [name for name in names if not NAME.match(name)]
    if bad:
        sys.exit("%d of %d tests are not named by words (a parameter needs a name generator):\n  %s" %
                 (len(bad), len(names), "\n  ".join(bad)))
    print("%d tests, each named by words" % len(names))
    return 0


if __name__ == "__main__":
    sys.exit(main())
