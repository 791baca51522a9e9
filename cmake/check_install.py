#!/usr/bin/env python3
"""Installs both components as a board build system and a workstation would,
and checks what they get.

    check_install.py --source DIR --host-build DIR --board-build DIR --scratch DIR
                     --version V --cxx CXX [--kestrix-ko PATH]

Into one scratch DESTDIR with the prefix /usr: the board component from the
ARM build and the host component from the host build. Checks the tree (the
expected files and nothing else, nothing outside the prefix; orvexa3 a
static ARM program; the headers compile on their own), runs the installed
host tools from the tree (they load nothing from the build or source tree,
the default sink is the installed sample, guest-run looks for the installed
guest), renders every manual page
with man -l and no groff warning of any kind, builds both packages with
CPack and inspects them with dpkg-deb --info and --contents (neither has
maintainer scripts: the host tools' libraries are private, the board's files
static).

Without a host build it exits with SKIPPED, which CTest counts as skipped.
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys

PREFIX = "usr"
SKIPPED = 77
problems = []


def fail(text):
    problems.append(text)


def run(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kwargs)


def expected_files(options):
    edid_samples = sorted(os.listdir(os.path.join(options.source, "data", "edid")))
    board = ["bin/orvexa3", "bin/hdmid", "include/kestrix/hdmi.h", "include/kestrix/audio.h",
             "include/kestrix/ioctl_encoding.h", "share/man/man1/orvexa3.1.gz", "share/man/man1/hdmid.1.gz"]
    board += package_files("board")
    if options.kestrix_ko:
        # The module folder of the release the module was built for.
        with open(options.kestrix_ko, "rb") as f:
            release = re.search(rb"vermagic=([^ \0]+)", f.read()).group(1).decode()
        board.append("lib/modules/%s/extra/kestrix.ko" % release)
    host = ["bin/edidinfo", "bin/hdmi-board", "bin/measure-run", "bin/guest-run",
            "share/man/man1/edidinfo.1.gz", "share/man/man1/hdmi-board.1.gz", "share/man/man1/guest-run.1.gz",
            "share/man/man1/measure-run.1.gz", "share/man/man1/orvexa3.1.gz"] + package_files("host")
    host += [private_dir() + "/" + name
             for name in ("libhdmisim.so", "kestrix.so", "orvexa3", "run-guest", "edid-binary")]
    host += ["share/hdmi-output/edid/" + name for name in edid_samples]
    return {"board": {PREFIX + "/" + f for f in board}, "host": {PREFIX + "/" + f for f in host}}


def package_files(component):
    """What every package carries: its copyright file, changelog and lintian overrides."""
    package = "hdmi-output-" + component
    return ["share/doc/%s/copyright" % package, "share/doc/%s/changelog.Debian.gz" % package,
            "share/lintian/overrides/" + package]


def private_dir():
    """The host tools' private folder: in the library folder of the build
    machine's architecture, as Debian keeps private libraries."""
    multiarch = run([options.cxx, "-print-multiarch"]).stdout.strip()
    return "lib/%s/hdmi-output" % multiarch if multiarch else "lib/hdmi-output"


def install(build, component, stage):
    result = run([options.cmake, "--install", build, "--component", component, "--prefix", "/" + PREFIX],
                 env=dict(os.environ, DESTDIR=stage))
    if result.returncode != 0:
        sys.exit("cmake --install %s --component %s failed (is it built?):\n%s%s" %
                 (build, component, result.stdout, result.stderr))


def files_under(root):
    found = set()
    for directory, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(directory, name), root))
    return found


def check_tree(stage, expected):
    found = files_under(stage)
    wanted = expected["board"] | expected["host"]
    for missing in sorted(wanted - found):
        fail("tree: %s was not installed" % missing)
    for extra in sorted(found - wanted):
        fail("tree: %s was installed, and is not expected" % extra)
    for program in ("bin/orvexa3", "bin/hdmid", "bin/edidinfo", "bin/hdmi-board", "bin/measure-run", "bin/guest-run",
                    private_dir() + "/run-guest", private_dir() + "/edid-binary"):
        path = os.path.join(stage, PREFIX, program)
        if os.path.exists(path) and not os.access(path, os.X_OK):
            fail("tree: %s is not executable" % program)


def check_board_program(path):
    """A program for the board: a 32-bit little-endian ARM ELF with no program interpreter."""
    name = "board " + os.path.basename(path)
    with open(path, "rb") as f:
        elf = f.read()
    if elf[:4] != b"\x7fELF" or elf[4] != 1 or elf[5] != 1:
        fail(name + ": not a 32-bit little-endian ELF file")
        return
    machine, = struct.unpack_from("<H", elf, 18)
    if machine != 40:
        fail(name + ": ELF machine %d, not ARM (40)" % machine)
    phoff, = struct.unpack_from("<I", elf, 28)
    phentsize, phnum = struct.unpack_from("<HH", elf, 42)
    PT_INTERP = 3
    if any(struct.unpack_from("<I", elf, phoff + i * phentsize)[0] == PT_INTERP for i in range(phnum)):
        fail(name + ": dynamically linked (it has a program interpreter)")


def check_headers(include_dir):
    result = run([options.cxx, "-std=c++20", "-fsyntax-only", "-Wall", "-Wextra", "-Werror",
                  "-I", include_dir, "-x", "c++", "-"],
                 input="#include <kestrix/hdmi.h>\n#include <kestrix/audio.h>\n")
    if result.returncode != 0:
        fail("headers: kestrix/hdmi.h and kestrix/audio.h do not compile from the installed include directory:\n" +
             result.stderr)


def loaded_paths(debug_output):
    return set(re.findall(r"(?:trying file|file)=(/[^\s]+)", debug_output))


def check_host_tools(stage):
    """The installed tools run from the tree, and nothing of a build or source tree is loaded."""
    bin_dir = os.path.join(stage, PREFIX, "bin")
    private = os.path.realpath(os.path.join(stage, PREFIX, private_dir()))
    samples = os.path.join(stage, PREFIX, "share", "hdmi-output", "edid")
    env = {k: v for k, v in os.environ.items() if not k.startswith("HDMI_SIM_")}
    installed = os.path.realpath(stage)
    trees = [os.path.realpath(d) for d in (options.source, options.host_build, options.board_build)]

    def run_traced(what, command, **kwargs):
        result = run(command, env=dict(env, LD_DEBUG="libs,files"), **kwargs)
        paths = loaded_paths(result.stderr)
        for path in sorted(paths):
            real = os.path.realpath(path)
            if real.startswith(installed + os.sep):
                continue
            if any(real.startswith(tree + os.sep) for tree in trees):
                fail("%s: loads %s from a build or source tree" % (what, path))
        for library in ("libhdmisim.so", "kestrix.so"):
            if os.path.join(private, library) not in {os.path.realpath(p) for p in paths}:
                fail("%s: does not load the installed %s" % (what, library))
        return result

    board = run_traced("hdmi-board", [os.path.join(bin_dir, "hdmi-board")], input="log\n")
    if board.returncode != 0 or "<6>HDMI Driver" not in board.stdout:
        fail("hdmi-board: no module banner from the installed tree (status %d):\n%s" %
             (board.returncode, board.stdout))
    edidinfo = run_traced("edidinfo", [os.path.join(bin_dir, "edidinfo"), "--modes",
                                       os.path.join(samples, "hdmi-tv-1080p.hex")])
    if edidinfo.returncode != 0 or "hdmi: yes" not in edidinfo.stdout:
        fail("edidinfo: the installed 1080p sample does not read as an HDMI sink (status %d): %s" %
             (edidinfo.returncode, edidinfo.stderr))

    # measure-run runs the installed orvexa3 on the installed default sink:
    # put the DVI monitor's EDID (one block) in that file's place, and the
    # run must read one block fewer than from the television (two).
    def ddc_reads():
        result = run([os.path.join(bin_dir, "measure-run")], env=env, timeout=60)
        if result.returncode != 0:
            fail("measure-run: status %d:\n%s%s" % (result.returncode, result.stdout, result.stderr))
        return [line for line in result.stdout.splitlines() if re.match(r"^  segment ", line)]

    default_sink = os.path.join(samples, "hdmi-tv-1080p.hex")
    from_television = ddc_reads()
    shutil.copyfile(os.path.join(samples, "dvi-monitor.hex"), default_sink)
    from_monitor = ddc_reads()
    shutil.copyfile(os.path.join(options.source, "data", "edid", "hdmi-tv-1080p.hex"), default_sink)
    second_block = "  segment 0 offset 128 length 128"
    if second_block not in from_television or second_block in from_monitor:
        fail("measure-run: the run does not read the installed default sink: DDC reads %s, then %s" %
             (from_television, from_monitor))

    # guest-run boots the installed guest of the board's kernel by default,
    # which this tree lacks (the guest builds install it): it must say so,
    # and name the installed folder.
    # The installed scripts carry the version in place of the checkout's.
    for tool in ("edidinfo", "hdmi-board", "measure-run", "guest-run"):
        version = run([os.path.join(bin_dir, tool), "--version"], env=env)
        if version.returncode != 0 or version.stdout != "%s %s\n" % (tool, options.version):
            fail("%s --version: status %d, printed %r, expected %r" % (tool, version.returncode, version.stdout,
                                                                       "%s %s\n" % (tool, options.version)))

    guest_run = os.path.join(bin_dir, "guest-run")
    guest = os.path.join(stage, PREFIX, "share", "hdmi-output", "guest", "2.6.28")
    help_text = run([guest_run, "--help"], env=env)
    if help_text.returncode != 0 or "guest: %s)" % guest not in help_text.stdout:
        fail("guest-run --help: status %d, the default guest is not %s:\n%s" %
             (help_text.returncode, guest, help_text.stdout))
    no_guest = run([guest_run, "orvexa3"], env=env)
    if no_guest.returncode != 2 or ("no guest to boot in %s: zImage machine initramfs.cpio.gz missing" %
                                    guest) not in no_guest.stderr:
        fail("guest-run without a guest: status %d, and no message naming what is missing in %s:\n%s" %
             (no_guest.returncode, guest, no_guest.stderr))


def check_manual_pages(stage):
    man_dir = os.path.join(stage, PREFIX, "share", "man")
    pages = sorted(p for p in files_under(man_dir) if p.endswith(".gz"))
    for page in pages:
        name = os.path.basename(page).split(".")[0]
        result = run(["man", "--warnings=w", "-l", os.path.join(man_dir, page)],
                     env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
        if result.returncode != 0 or result.stderr or not re.search(r"^NAME\n\s+%s - " % re.escape(name),
                                                                   result.stdout, re.M):
            fail("manual page %s: man -l status %d, warnings:\n%s" % (page, result.returncode, result.stderr))
    return pages


def control_fields(info):
    fields = {}
    for name, value in re.findall(r"^ ([A-Z][\w-]*): (.*)$", info, re.M):
        fields[name] = value
    return fields


def check_package(build, component, architecture, expected, scratch):
    out = os.path.join(scratch, "packages", component)
    result = run([options.cpack, "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out])
    debs = [f for f in os.listdir(out) if f.endswith(".deb")] if os.path.isdir(out) else []
    if result.returncode != 0 or len(debs) != 1:
        fail("package %s: cpack failed or made %d packages:\n%s%s" % (component, len(debs), result.stdout,
                                                                      result.stderr))
        return None
    deb = os.path.join(out, debs[0])
    info = run(["dpkg-deb", "--info", deb])
    contents = run(["dpkg-deb", "--contents", deb])
    if info.returncode != 0 or contents.returncode != 0:
        fail("package %s: dpkg-deb cannot read %s:\n%s%s" % (component, deb, info.stderr, contents.stderr))
        return None
    fields = control_fields(info.stdout)
    wanted = {"Package": "hdmi-output-" + component, "Version": options.version + "-1",
              "Architecture": architecture}
    for name, value in wanted.items():
        if fields.get(name) != value:
            fail("package %s: %s is %r, expected %r" % (component, name, fields.get(name), value))
    if len(re.findall(r"^  \S", info.stdout, re.M)) < 1 or not fields.get("Description"):
        fail("package %s: no description (summary and text)" % component)
    scripts = re.findall(r"^ +\d+ bytes, +\d+ lines +\*? *(preinst|postinst|prerm|postrm|triggers)\b",
                         info.stdout, re.M)
    if scripts:
        fail("package %s: has %s; it needs no maintainer scripts" % (component, ", ".join(scripts)))
    depends = fields.get("Depends", "")
    if component == "board" and depends:
        fail("package board: depends on %s; its files are static" % depends)
    if component == "host" and not ("libc6" in depends and "python3" in depends):
        fail("package host: depends on %r, expected libc6 (shared libraries) and python3 (measure-run)" % depends)
    packaged = {line.split()[-1][2:] for line in contents.stdout.splitlines() if not line.endswith("/")}
    for missing in sorted(expected - packaged):
        fail("package %s: %s is not in it" % (component, missing))
    for extra in sorted(packaged - expected):
        fail("package %s: %s is in it, and not expected" % (component, extra))
    return deb


def main():
    global options
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("--source", "--host-build", "--board-build", "--scratch", "--version", "--cxx"):
        parser.add_argument(name, required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--cpack", default="cpack")
    parser.add_argument("--kestrix-ko")
    options = parser.parse_args()

    if not os.path.exists(os.path.join(options.host_build, "CPackConfig.cmake")):
        print("skipped: no host build in %s, whose component this installs beside the board's: "
              "build it first (cmake --workflow --preset host)" % options.host_build)
        return SKIPPED
    shutil.rmtree(options.scratch, ignore_errors=True)
    stage = os.path.join(options.scratch, "root")
    expected = expected_files(options)
    install(options.board_build, "board", stage)
    install(options.host_build, "host", stage)

    check_tree(stage, expected)
    for name in ("orvexa3", "hdmid"):
        program = os.path.join(stage, PREFIX, "bin", name)
        if os.path.exists(program):
            check_board_program(program)
    check_headers(os.path.join(stage, PREFIX, "include"))
    check_host_tools(stage)
    pages = check_manual_pages(stage)
    build_architecture = run(["dpkg", "--print-architecture"]).stdout.strip()
    debs = [check_package(options.board_build, "board", "armel", expected["board"], options.scratch),
            check_package(options.host_build, "host", build_architecture, expected["host"], options.scratch)]

    if problems:
        sys.exit("install check failed:\n  " + "\n  ".join(problems))
    print("installed %d files under /%s, %d manual pages rendered, packages %s" %
          (len(files_under(stage)), PREFIX, len(pages), ", ".join(os.path.basename(d) for d in debs)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
