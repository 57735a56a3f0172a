#!/usr/bin/env bash
# Which folder of src/ may include which. Dependencies point one way:
#   app -> levellab -> replay -> autoplay -> content -> game folders -> platform <- engine <- backend
# and the game folders stand on each other in one order too (GAME_ORDER, lowest first), each one
# including only folders below it. A folder that is in no layer fails, so a new one gets a place.
# Prints every include that goes the wrong way as FILE:LINE: the line, and fails.
set -euo pipefail
cd "$(dirname "$0")/../../src"

# The game's state (flow) sits below its menus (ui), which show and change it.
GAME_ORDER=(toolkit storage publisher shop flow ui car assembly track)
# Named exceptions, FILE:FOLDER: the referee of the game shows the win and fail menus itself.
EXCEPTIONS=("flow/GameMonitor.cpp:ui")

declare -A may
may[platform]=""
may[engine]="platform"
may[backend]="engine platform"
below=""
for folder in "${GAME_ORDER[@]}"; do
    may[$folder]="platform$below"
    below="$below $folder"
done
game="${GAME_ORDER[*]}"
may[content]="platform $game"
may[autoplay]="content engine platform $game"
may[replay]="autoplay content engine platform $game"
may[levellab]="replay autoplay content backend engine platform $game"
may[app]="levellab replay autoplay content backend engine platform $game"

status=0
for dir in */; do
    folder=${dir%/}
    if [ -z "${may[$folder]+set}" ]; then
        echo "src/$folder is in no layer: give it a place in $(basename "$0")"
        status=1
        continue
    fi
    while IFS= read -r hit; do
        file=${hit%%:*}
        rest=${hit#*:}
        line=${rest%%:*}
        text=${rest#*:}
        [[ $text =~ include[[:space:]]*[\<\"]([A-Za-z_]+)/ ]] || continue
        target=${BASH_REMATCH[1]}
        [ "$target" != "$folder" ] && [ -n "${may[$target]+set}" ] || continue
        case " ${may[$folder]} " in *" $target "*) continue ;; esac
        for exception in "${EXCEPTIONS[@]}"; do
            [ "$exception" = "$file:$target" ] && continue 2
        done
        echo "src/$file:$line: $folder may not include $target/: $text"
        status=1
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][A-Za-z_]+/' "$folder" || true)
done
exit $status
