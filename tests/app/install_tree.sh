#!/bin/sh
# `cmake --install` to a fresh prefix gives a program that runs from anywhere with the assets
# installed beside it, and the files a desktop and a packager look for.
#   install_tree.sh BUILD_DIR SOURCE_DIR SCRATCH
set -eu
build=$1 source=$2 scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch/elsewhere"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
id=net.convoy.Convoy
expected="./bin/convoy
./share/applications/$id.desktop
./share/doc/convoy/CHANGELOG.md
./share/doc/convoy/LICENSE
./share/doc/convoy/THIRD_PARTY_NOTICES.md
./share/icons/hicolor/scalable/apps/$id.svg
./share/man/man6/convoy.6
./share/metainfo/$id.metainfo.xml"
got=$(cd "$prefix" && find . \( -type f -o -type l \) ! -path './share/convoy/assets/*' | sort)
[ "$got" = "$expected" ] || { echo "installed:"; echo "$got"; echo "expected:"; echo "$expected"; exit 1; }
diff -r "$source/assets" "$prefix/share/convoy/assets"
grep -qx "Exec=convoy" "$prefix/share/applications/$id.desktop"
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop"
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$prefix/share/metainfo/$id.metainfo.xml"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --explain "$prefix/share/metainfo/$id.metainfo.xml" >"$scratch/appstream.txt" 2>&1 \
    || { cat "$scratch/appstream.txt"; exit 1; }
else
  echo "appstreamcli is not installed: the metainfo file is not validated"
fi
cd "$scratch/elsewhere"
"$prefix/bin/convoy" --version | grep -qE '^convoy [0-9]+\.[0-9]+\.[0-9]+ \(commit ([0-9a-f]+|unknown)\)$'
# It reads the installed assets, not the source tree's: a level broken there stops it by name.
cp "$prefix/share/convoy/assets/levels/Level2.json" "$scratch/Level2.json"
printf '{' >"$prefix/share/convoy/assets/levels/Level2.json"
if "$prefix/bin/convoy" --headless --frames 1 --data-dir d 2>err.txt; then echo "a broken installed level went unnoticed"; exit 1; fi
grep -qF "$prefix/share/convoy/assets/levels/Level2.json" err.txt || { cat err.txt; exit 1; }
cp "$scratch/Level2.json" "$prefix/share/convoy/assets/levels/Level2.json"
"$prefix/bin/convoy" --headless --autopilot --levels 1 --seconds 300 --seed 1 --data-dir d >levels.txt
grep -qE '^Level1 (won|lost) ' levels.txt || { cat levels.txt; exit 1; }
[ "$(ls)" = "d
err.txt
levels.txt" ] || { echo "the run left: $(ls)"; exit 1; }
