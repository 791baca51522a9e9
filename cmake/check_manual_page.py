#!/usr/bin/env python3
"""Checks that a manual page (scdoc source) and the program's own help agree.

    check_manual_page.py PAGE.scd [--status N] [--board-config SOURCE...] -- PROGRAM ARG...

Runs PROGRAM ARG... (its --help, or for orvexa3 its usage text), which must
end with status N (default 0), and compares what the help lists with the
items of the page's sections, both ways, so that an option, a console
command or a video mode added to or dropped from one and not the other
fails:
  OPTIONS      the options of the help's option lines (-h,--help ...)
  COMMANDS     the console commands of the help's command list
  COMMAND NAMES  the names of the help's list of command names
  VIDEO MODES  the usage text's modes, index and name, and the keywords of
               its argument lines, which ARGUMENTS must name
With --board-config, the page's ENVIRONMENT must name exactly the board's
HDMI_SIM_* settings, faults and fail-nth kinds that the simulated board's
sources read.
"""

import argparse
import re
import subprocess
import sys


def page_sections(source):
    """The page's sections: title -> lines, as written."""
    sections = {}
    lines = None
    for line in source.splitlines():
        heading = re.match(r"^# (.+)$", line)
        if heading:
            lines = sections.setdefault(heading.group(1), [])
        elif lines is not None:
            lines.append(line)
    return sections


def plain(line):
    """A line without scdoc's markup: bold, underline and escapes."""
    return re.sub(r"\\(.)|[*_]", lambda match: match.group(1) or "", line)


def item_lines(lines):
    """The heads of the section's items, plain: lines not indented by a tab."""
    return [plain(line) for line in lines if line.strip() and not line.startswith("\t")]


def help_options(help_text):
    """The options of the lines that begin with one ("  -h,--help  ...",
    "  -h, --help  ...", "  --dump FILE  ..."), up to their text."""
    options = set()
    for line in help_text.splitlines():
        if re.match(r"^ +-", line):
            head = re.split(r"\s{2,}", line.strip())[0]
            options.update(re.findall(r"(?<![\w-])--?[A-Za-z][\w-]*", head))
    return options


def page_options(lines):
    options = set()
    for line in item_lines(lines):
        options.update(re.findall(r"(?<![\w-])--?[A-Za-z][\w-]*", line))
    return options


def help_list(help_text, heading):
    """The lines of the help's list that follows the line beginning with
    heading, up to a blank line."""
    lines = help_text.splitlines()
    start = next((i + 1 for i, line in enumerate(lines) if line.startswith(heading)), len(lines))
    end = next((i for i in range(start, len(lines)) if not lines[i].strip()), len(lines))
    return lines[start:end]


def help_commands(help_text):
    """The first word of each command of the list that follows 'commands'."""
    commands = set()
    for line in help_list(help_text, "commands"):
        if re.match(r"^  [a-z]", line):
            synopsis = re.split(r"\s{2,}", line.strip())[0]
            commands.update(part.split()[0] for part in synopsis.split(" | "))
    return commands


def help_command_names(help_text):
    """The names of the list that follows 'command names'."""
    return {name for line in help_list(help_text, "command names") for name in line.split()}


def page_command_names(lines):
    return set(re.findall(r"\b[A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+\b", plain(" ".join(lines))))


def page_commands(lines):
    return {part.split()[0] for line in item_lines(lines) for part in line.split(", ")}


def usage_modes(help_text):
    return [(int(index), " ".join(name.split()))
            for index, name in re.findall(r"^\t[^\n]*: (\d+)\t - ([^\n]*)$", help_text, re.M)]


def usage_keywords(help_text):
    keywords = set()
    for values in re.findall(r"^\t[^\n]*?: ([a-z0-9, ]+)$", help_text, re.M):
        keywords.update(word for word in re.split(r"[, ]+", values) if word)
    return keywords


def page_modes(lines):
    """The rows of the mode table: '|  INDEX' then ':  NAME'."""
    modes = []
    index = None
    for line in map(plain, lines):
        if line.startswith("|"):
            index = int(line[1:])
        elif line.startswith(":") and index is not None:
            modes.append((index, " ".join(line[1:].split())))
    return modes


def board_settings(source):
    """The settings the board's sources read: HDMI_SIM_ variables, the faults
    of the fault tables and those parsed by name, the kinds of fail-nth."""
    source = re.sub(r"//[^\n]*", "", source)
    settings = set(re.findall(r'"(HDMI_SIM_[A-Z]+)"', source))
    for table in re.findall(r"k(?:PlainFaults|NumberedFaults|OperationNames) = \{(.*?)\};", source, re.S):
        settings.update(re.findall(r'"([a-z0-9-]+)"', table))
    settings.update(re.findall(r'name == "([a-z0-9-]+)"', source))
    return settings


def page_settings(lines):
    """The HDMI_SIM_ names and the faults (bold, hyphenated) the section names."""
    text = "\n".join(lines)
    named = set(re.findall(r"HDMI_SIM_[A-Z]+", plain(text)))
    named.update(re.findall(r"\*([a-z0-9]+(?:-[a-z0-9]+)+)=?\*", text))
    return named


def compare(what, from_help, from_page, problems, help_name="the help"):
    for missing in sorted(set(from_help) - set(from_page)):
        problems.append("%s: %s lists %s, the page does not" % (what, help_name, missing))
    for extra in sorted(set(from_page) - set(from_help)):
        problems.append("%s: the page lists %s, %s does not" % (what, extra, help_name))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("page")
    parser.add_argument("--status", type=int, default=0)
    parser.add_argument("--board-config", action="append", default=[],
                        help="a source of the board's settings (may be given more than once)")
    parser.add_argument("command", nargs="+")
    options = parser.parse_args()

    with open(options.page) as f:
        sections = page_sections(f.read())
    run = subprocess.run(options.command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if run.returncode != options.status:
        sys.exit("%s ended with %d, expected %d:\n%s" % (" ".join(options.command), run.returncode,
                                                          options.status, run.stderr))
    help_text = run.stdout

    problems = []
    checked = []
    if "OPTIONS" in sections:
        compare("options", help_options(help_text), page_options(sections["OPTIONS"]), problems)
        checked.append("options")
    if "COMMANDS" in sections:
        compare("commands", help_commands(help_text), page_commands(sections["COMMANDS"]), problems)
        checked.append("commands")
    if "COMMAND NAMES" in sections:
        compare("command names", help_command_names(help_text), page_command_names(sections["COMMAND NAMES"]),
                problems)
        checked.append("command names")
    if "VIDEO MODES" in sections:
        modes = usage_modes(help_text)
        if not modes:
            problems.append("video modes: the usage text lists none")
        compare("video modes", modes, page_modes(sections["VIDEO MODES"]), problems, "the usage text")
        arguments = plain(" ".join(sections.get("ARGUMENTS", [])))
        for keyword in sorted(usage_keywords(help_text)):
            if not re.search(r"(?<![\w-])" + re.escape(keyword) + r"(?![\w-])", arguments):
                problems.append("arguments: the usage text lists %s, ARGUMENTS does not" % keyword)
        checked.append("video modes and arguments")
    if options.board_config:
        known = set()
        for path in options.board_config:
            with open(path) as f:
                known |= board_settings(f.read())
        compare("environment", known, page_settings(sections.get("ENVIRONMENT", [])), problems, "the board")
        checked.append("environment")
    if not checked:
        problems.append("the page has none of OPTIONS, COMMANDS, VIDEO MODES to compare")

    if problems:
        sys.exit("%s disagrees with %s:\n  %s" % (options.page, " ".join(options.command), "\n  ".join(problems)))
    print("%s agrees with %s: %s" % (options.page, " ".join(options.command), ", ".join(checked)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
