#!/usr/bin/env python3
"""Runs lintian on the packages the install check built, and fails on any
error or warning that no override of the package explains.

    check_lintian.py DIR

DIR is where the install check (install.BothComponentsInstallRunAndPackage)
builds the packages, one folder per component. What lintian reports below a
warning is shown, not failed on. Without lintian, or without packages in
DIR, it exits with SKIPPED, which CTest counts as skipped, saying why.
"""

import glob
import os
import shutil
import subprocess
import sys

SKIPPED = 77


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    lintian = shutil.which("lintian")
    if not lintian:
        print("skipped: lintian is not installed (Debian package lintian)")
        return SKIPPED
    debs = sorted(glob.glob(os.path.join(sys.argv[1], "*", "*.deb")))
    if not debs:
        print("skipped: no packages in %s: the install check builds them (ctest -R install.)" % sys.argv[1])
        return SKIPPED
    # Overridden hints are not shown: shown, lintian would fail on them too.
    result = subprocess.run([lintian, "--fail-on", "error,warning", "--display-level", ">=info", *debs],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    findings = "\n".join(line for line in result.stdout.splitlines()
                         if line and "root privileges" not in line)
    print(findings or "lintian: nothing to report")
    if result.returncode != 0:
        sys.exit("lintian found errors or warnings that no override explains in %s" %
                 ", ".join(os.path.basename(d) for d in debs))
    print("lintian: no error and no warning unexplained in %s" % ", ".join(os.path.basename(d) for d in debs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
