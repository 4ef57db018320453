#!/bin/sh
# A soak run: the shipped main game played headless for an hour of play
# (216,000 frames) by a ship that cannot be hit (the recording's header says
# so, as --god would, so that every game plays every stage, its bosses too)
# from a generated recording that holds fire, sweeps left and right,
# focuses now and then, lets go of fire every ten seconds and presses the
# menus' confirm key once a second. The recording holds no pass of the end
# screens (a program cannot know when a run ends), so ALL CLEAR is answered
# by the steps that follow it: confirm chooses PLAY AGAIN, its first entry,
# and the main game is played again from stage 1, game after game. A thread
# put in front of every stage writes, ten seconds into the stage and every
# minute after, Lua's memory and the process's resident size (from
# /proc/self/status) to soak.log. Prints the samples, and the first ten
# against the last ten.
#
#   bench/soak.sh [build directory] [frames]
set -eu
build=$(realpath "${1:-build}")
frames=${2:-216000}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp -r "$build/data/vexal" "$dir/vexal"
cd "$dir"
for level in "$build"/data/vexal/level*.luc; do
    {
        cat <<'LUA'
thread_start(function()
    wait_time(600)
    while true do
        local status = io.open("/proc/self/status"):read("*a")
        local log = io.open("soak.log", "a")
        log:write(string.format("%.1f %s\n", collectgarbage("count"),
                                status:match("VmRSS:%s*(%d+)")))
        log:close()
        wait_time(3600)
    end
end, "")
LUA
        cat "$level"
    } > "vexal/$(basename "$level")"
done
# A recording holds the version of the game that plays it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
python3 - "$frames" "$version" <<'PY'
import math, struct, sys
frames = int(sys.argv[1])
# The steps that answer the end screens are no frames of play: a few more.
steps = frames + frames // 20
# format 4: seed, stage 1, normal, the game's version in 16 bytes, the flag
# of a ship that cannot be hit, no start mark, no data set named
out = bytearray(b"VEXALREC" + struct.pack("<IIII16sI64s64s16s", 4, 12345, 1, 2,
                                          sys.argv[2].encode(), 1, b"", b"", b""))
held = {"fire": False, "focus": False}
for step in range(steps):
    fire = (step % 600) >= 12           # let go for 12 frames every 10 s
    focus = (step // 900) % 4 == 3      # focus one quarter of the time
    sweep = (step // 90) % 4            # right, still, left, still
    speed, angle = (1.0, 0.0) if sweep == 0 else (1.0, math.pi) if sweep == 2 else (0.0, 0.0)
    def edge(name, now):
        before = held[name]
        held[name] = now
        return (2 if not before else 1) if now else (-1 if before else 0)
    menu = 5 if step % 60 == 59 else 0  # confirm: bits 2 to 4 of the flags
    out += struct.pack("<ffbbB", angle, speed, edge("focus", focus), edge("fire", fire),
                       menu << 2)
open("soak.rec", "wb").write(out)
PY
/usr/bin/time -f "%e s wall, %U s user, %M KiB peak resident" \
    "$build/vexal" --headless --replay soak.rec --frames "$frames" --report soak.json 2> time.txt
echo "report: $(cat soak.json)"
echo "run: $(tail -n 1 time.txt)"
echo "samples: $(wc -l < soak.log) (sample lua_kib rss_kib, every 20th)"
awk 'NR % 20 == 1 { print NR, $1, $2 }' soak.log
# Lua's memory is a sawtooth of the collector's cycles: the range of the
# first ten samples against that of the last ten tells growth from it.
awk '{ lua[NR] = $1; rss[NR] = $2 }
     function range(from, to,    i, lo, hi) {
         lo = hi = lua[from]
         for (i = from; i <= to; ++i) { if (lua[i] < lo) lo = lua[i]; if (lua[i] > hi) hi = lua[i] }
         return sprintf("%.1f-%.1f", lo, hi)
     }
     END { if (NR < 20) exit
           printf "lua KiB: first ten samples %s, last ten %s\n", range(1, 10), range(NR - 9, NR)
           printf "resident KiB: sample 1 %d, sample 10 %d, last %d\n", rss[1], rss[10], rss[NR] }' soak.log
