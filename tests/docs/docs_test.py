#!/usr/bin/env python3
"""The manual pages and matkit's bash completion, checked against the programs.

    docs_test.py CORVANE MATKIT PAGES_DIR COMPLETION [unittest arguments]

The pages must render without a warning in groff and mandoc, corvane's page
must show the usage lines exactly as the program prints them, and every
option that `matkit --help` and `matkit COMMAND --help` list must stand in
matkit's pages (matkit(1), and each command's own, matkit-COMMAND(1)) and be
offered by the completion.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

CORVANE, MATKIT, PAGES, COMPLETION = map(os.path.abspath, sys.argv[1:5])
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, check=False, **kwargs)


def help_text(*command):
    result = run([MATKIT, *command, "--help"], text=True)
    assert result.returncode == 0, result
    return result.stdout


def listed(help_output, heading):
    """The first column of a section of CLI11's help ("Options:", "Subcommands:")."""
    names, inside = [], False
    for line in help_output.splitlines():
        if line == heading:
            inside = True
        elif inside and not line.startswith("  "):
            break
        elif inside:
            names.append(line.split()[0])
    return names


def options(help_output):
    """Every spelling of every option, those of option groups too: "-o,--output"
    gives -o and --output."""
    names, inside = [], False
    for line in help_output.splitlines():
        if line.strip() == "Options:":
            inside = True
        elif not line.startswith(" "):
            inside = False
        elif inside and line.lstrip().startswith("-"):
            names.extend(line.split()[0].split(","))
    return names


def commands():
    return listed(help_text(), "Subcommands:")


def matkit_pages():
    """matkit(1) and a page for each of its commands, in git's way."""
    return ["matkit.1"] + ["matkit-" + command + ".1" for command in commands()]


def rendered(page):
    result = run(["mandoc", "-T", "ascii", os.path.join(PAGES, page)], text=True)
    assert result.returncode == 0, result.stderr
    return re.sub(".\b", "", result.stdout).splitlines()  # no overstrike


def sections(lines):
    """Section and subsection headings to the lines under them."""
    found, heading = {}, None
    for line in lines:
        if re.fullmatch(r"[A-Z][A-Z ]*", line) or re.match(r"   \S", line):
            heading = line.strip()
            found[heading] = []
        elif heading is not None:
            found[heading].append(line)
    return {heading: "\n".join(text) for heading, text in found.items()}


def mentions(text, option):
    return re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", text) is not None


class ManualPagesTest(unittest.TestCase):
    def test_pages_render_without_a_warning(self):
        for page in ["corvane.1"] + matkit_pages():
            path = os.path.join(PAGES, page)
            for checker in (["groff", "-man", "-ww", "-z", path], ["mandoc", "-T", "lint", path]):
                with self.subTest(page=page, checker=checker[0]):
                    result = run(checker, text=True)
                    self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

    def test_corvane_page_shows_the_usage_lines_as_printed(self):
        printed = run([CORVANE]).stdout.decode("ascii").split("\r\n")
        usage = printed[5:8]  # after the five lines of the banner
        self.assertTrue(usage[0].startswith("Usage: "), printed)
        page = rendered("corvane.1")
        starts = [i for i, line in enumerate(page) if line.endswith(usage[0])]
        self.assertEqual(len(starts), 1, "the first usage line, once")
        at = starts[0]
        indent = page[at][: -len(usage[0])]
        self.assertEqual(indent.strip(), "")
        self.assertEqual(page[at : at + 3], [indent + line for line in usage])

    def test_every_matkit_option_is_in_its_page(self):
        page = sections(rendered("matkit.1"))
        top = options(help_text())
        for option in top:
            with self.subTest(option=option):
                self.assertTrue(mentions(page["OPTIONS"], option))
        for command in commands():
            name = "matkit-" + command + ".1"
            self.assertTrue(os.path.exists(os.path.join(PAGES, name)), "no page " + name)
            section = "\n".join(rendered(name))
            for option in options(help_text(command)):
                if option in top:
                    continue  # -h, --help: once, under OPTIONS
                with self.subTest(command=command, option=option):
                    self.assertTrue(mentions(section, option))

    def test_matkit_page_names_no_option_the_program_lacks(self):
        known = set(options(help_text()))
        for command in commands():
            known.update(options(help_text(command)))
        text = "\n".join(line for page in matkit_pages() for line in rendered(page))
        written = set(re.findall(r"(?<![\w-])--?[a-z][a-z-]*", text))
        self.assertTrue(written, "the page names options")
        self.assertEqual(written - known, set())

    def test_pages_carry_the_programs_version(self):
        version = run([MATKIT, "--version"], text=True).stdout.split()[-1]
        for page in ["corvane.1"] + matkit_pages():
            with self.subTest(page=page):
                self.assertIn(version, rendered(page)[-1])


class CompletionTest(unittest.TestCase):
    def setUp(self):
        if not os.path.exists(BASH_COMPLETION):
            self.fail(BASH_COMPLETION + " is missing: scripts/setup installs bash-completion")
        self.folder = tempfile.mkdtemp()
        os.mkdir(os.path.join(self.folder, "textures"))
        os.mkdir(os.path.join(self.folder, "pal"))
        for name in ("wall.mat", "FLOOR.MAT", "wall.bmp", "notes.txt", "wood.pal", "pal/Stone.PAL"):
            open(os.path.join(self.folder, name), "w").close()

    def tearDown(self):
        shutil.rmtree(self.folder)

    def offered(self, line):
        """What pressing Tab at the end of `line` offers."""
        script = f"""
            source {BASH_COMPLETION}
            source {COMPLETION}
            COMP_LINE=$1 COMP_POINT=${{#1}}
            read -ra COMP_WORDS <<<"$1"
            [[ $1 == *" " ]] && COMP_WORDS+=("")
            COMP_CWORD=$(( ${{#COMP_WORDS[@]}} - 1 ))
            _matkit matkit "${{COMP_WORDS[COMP_CWORD]}}" "${{COMP_WORDS[COMP_CWORD-1]}}"
            printf '%s\\n' "${{COMPREPLY[@]}}"
        """
        result = run(["bash", "-c", script, "bash", line], text=True, cwd=self.folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        return set(filter(None, result.stdout.splitlines()))

    def test_every_option_of_each_command_is_offered(self):
        top = set(options(help_text()))
        export = set(options(help_text("export")))
        self.assertEqual(self.offered("matkit -"), top | export)  # matkit PATH... is export
        for command in commands():
            with self.subTest(command=command):
                self.assertEqual(self.offered(f"matkit {command} -"),
                                 set(options(help_text(command))))

    def test_commands_files_and_palette_names(self):
        cases = [
            ("matkit ", set(commands()) | {"wall.mat", "FLOOR.MAT", "textures", "pal"}),
            ("matkit export ", {"wall.mat", "FLOOR.MAT", "textures", "pal"}),
            ("matkit info -r ", {"wall.mat", "FLOOR.MAT", "wall.bmp", "wood.pal", "textures", "pal"}),
            ("matkit palette ", {"wall.mat", "FLOOR.MAT", "wall.bmp", "wood.pal", "textures", "pal"}),
            ("matkit import -f ", {"wall.bmp", "textures", "pal"}),
            ("matkit export -o ", {"textures", "pal"}),
            ("matkit import --palette-name ", {"wood", "Stone"}),
            ("matkit im", {"import"}),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(self.offered(line), expected)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[5:]])
