#!/bin/sh
# The help a person reads and the manual page come from one text, and list every option the
# program takes.
#   help_and_manual.sh CONVOY SOURCE_DIR MANUAL
set -eu
convoy=$1 source=$2 manual=$3
"$convoy" --help | cmp - "$source/src/app/help.txt"
listed=$(grep -oE '^  --[a-z-]+' "$source/src/app/help.txt" | sed 's/^  //' | sort -u)
taken=$({ grep -oE 'add_(option|flag)\("--[a-z-]+' "$source/src/app/command_line.cpp" | sed 's/.*"//'; echo --help; echo --version; } | sort -u)
[ "$listed" = "$taken" ] || { echo "the help lists: $listed"; echo "the program takes: $taken"; exit 1; }
for option in $listed; do
  grep -qF "\\fB$(printf '%s' "$option" | sed 's/-/\\-/g')" "$manual" || { echo "the manual page lacks $option"; exit 1; }
done
for section in $(grep -E '^[A-Z][A-Z ]+$' "$source/src/app/help.txt" | tr ' ' '_'); do
  grep -qx ".SH $(echo "$section" | tr '_' ' ')" "$manual" || { echo "the manual page lacks the section $section"; exit 1; }
done
