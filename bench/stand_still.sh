#!/bin/sh
# How long a player lasts who never moves and holds fire from the first
# frame: every shipped stage at every difficulty, from seeds 1 to 6, each a
# recording replayed headless until the game is lost (its report's frames;
# 60 a second). The figure the stages are tuned by: normal should last 30
# seconds or more, easy 60, and hard stay hard.
#
#   bench/stand_still.sh [build directory] [seeds]
set -eu
build=$(realpath "${1:-build}")
seeds=${2:-1 2 3 4 5 6}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp -r "$build/data/vexal" "$dir/vexal"
cd "$dir"
# A recording holds the version of the game that plays it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
stage=1
while [ -f "vexal/level$stage.luc" ]; do
    for difficulty in 1 2 3; do
        line="stage $stage difficulty $difficulty:"
        for seed in $seeds; do
            python3 - "$seed" "$stage" "$difficulty" "$version" <<'PY'
import struct, sys
seed, stage, difficulty = (int(a) for a in sys.argv[1:4])
# format 4: practice (the stage alone, from its start), no data set named
out = bytearray(b"VEXALREC" + struct.pack("<IIII16sI64s64s16s", 4, seed, stage, difficulty,
                                          sys.argv[4].encode(), 2, b"", b"", b""))
# 20,000 steps of standing still, fire pressed on the first and held after
for step in range(20000):
    out += struct.pack("<ffbbB", 0.0, 0.0, 0, 2 if step == 0 else 1, 0)
open("still.rec", "wb").write(out)
PY
            "$build/vexal" --headless --replay still.rec --report still.json 2>/dev/null
            frames=$(sed -n 's/.*"frames": \([0-9]*\).*/\1/p' still.json)
            line="$line $(awk -v f="$frames" 'BEGIN { printf "%.1f", f / 60 }')"
        done
        echo "$line s"
    done
    stage=$((stage + 1))
done
