#!/usr/bin/env python3
"""Turns the program's help text (src/app/help.txt, also what `convoy --help` prints) into its
manual page, so the two never say different things.
    help-to-man.py HELP_TXT VERSION OUT.6

The text's shape: the first line is "NAME - summary"; a line in capitals at the margin opens a
section; "  --option ARGS" is an option, the lines indented further below it its description;
other indented lines are text, kept line for line where they are indented more than two spaces
(examples, tables) and joined into paragraphs otherwise.
"""
import re
import sys


def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def convert(lines, version):
    name, _, summary = lines[0].partition(" - ")
    out = [
        '.TH %s 6 "" "%s %s" "Games"' % (name.upper(), name, version),
        ".SH NAME",
        "%s \\- %s" % (roff(name), roff(summary)),
    ]
    verbatim = False

    def end_verbatim():
        nonlocal verbatim
        if verbatim:
            out.append(".fi")
            verbatim = False

    for line in lines[1:]:
        if not line.strip():
            end_verbatim()
            out.append(".PP")
        elif re.fullmatch(r"[A-Z][A-Z ]+", line):
            end_verbatim()
            out.append(".SH " + line)
        elif re.match(r"  -", line) or (re.match(r"  \S", line) and line.strip().startswith(("$", "../"))) \
                or re.fullmatch(r"  [A-Z_]+(, [A-Z_]+)*", line) or re.match(r"  \d   ", line):
            end_verbatim()
            term, _, rest = line.strip().partition("   ")
            out.append(".TP")
            out.append("\\fB" + roff(term) + "\\fR")
            if rest.strip():
                out.append(roff(rest.strip()))
        elif line.startswith("    ") and not line.startswith("      "):
            if not verbatim:
                out.append(".nf")
                verbatim = True
            out.append(roff(line[4:]))
        else:
            end_verbatim()
            out.append(roff(line.strip()))
    end_verbatim()
    # Paragraph breaks right after a heading or before an item say nothing.
    tidy = []
    for entry in out:
        if entry == ".PP" and tidy and (tidy[-1].startswith(".SH") or tidy[-1] == ".PP"):
            continue
        tidy.append(entry)
    while tidy and tidy[-1] == ".PP":
        tidy.pop()
    return "\n".join(tidy) + "\n"


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: help-to-man.py HELP_TXT VERSION OUT.6")
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = f.read().splitlines()
    page = convert(lines, sys.argv[2])
    with open(sys.argv[3], "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
