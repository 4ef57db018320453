#!/bin/sh
# Frame report of the real game: runs build/vexal in a temporary working
# directory under its own X server (xvfb-run, SDL's dummy audio driver) for
# a number of seconds and prints
#
#   - FPS, frames of play per wall-clock second: the average over the run
#     and the lowest of its full seconds;
#   - frame times, p50 / p95 / p99 and the largest, in ms, and the share of
#     frames that took longer than 20 ms;
#   - CPU seconds per wall-clock second of the game (user + system, from
#     /usr/bin/time) and, beside it, of the X server, which receives every
#     frame;
#   - start-up: process start to window open, window open to the first
#     presented frame, and process start to the first presented frame;
#   - peak resident set size of the game in MiB (from /usr/bin/time);
#   - with --option --debug, the game's own line on what the copies of its
#     sheets' cells (upright and turned point sprites) hold.
#
# How frames are timed, without changing the game: the library
# build/vexal_frame_stamp.so (bench/frame_stamp.cpp) is preloaded into the
# game and stamps, with CLOCK_MONOTONIC in nanoseconds, the return from
# SDL_SetVideoMode (window open) and from every SDL_GL_SwapBuffers (frame
# presented). The game presents exactly one frame per pass of its main loop
# and, while playing, makes one world step per pass, so the time between two
# presents is one frame of play. "Process start" is read from the same clock
# just before the game is started (through /usr/bin/time and timeout, a few
# milliseconds). The stamps are accurate to microseconds.
#
# Scenes:
#   --data DIR_OR_ARCHIVE  a data set: a "vexal.dat" archive, a directory
#                          holding vexal/ or vexal.dat, or a data directory
#                          itself (e.g. build/data/vexal)
#   --bullets N            generated data set: N animated 10 x 10 enemy
#                          bullets standing in the playfield (fired, stopped
#                          with enbullet_stop, re-created if they go), their
#                          pictures turned to their direction
#   --round-bullets N      the same with round bullets: the prototype keeps
#                          its pictures upright, so they are drawn as point
#                          sprites where the driver offers them
#   --spinning-bullets N   the same with bullets that stand upright and spin
#                          (3 degrees a frame)
#   --rice-bullets N       as --bullets with oblong pictures (grains of rice,
#                          a white one and a red one): pictures that do not
#                          look the same at every angle, drawn from their
#                          turned copies (the discs of the other scenes look
#                          the same at every angle and are drawn upright)
#   --lasers N             with --bullets or --round-bullets: N curving
#                          lasers of 64 nodes, 8 wide, circling over the
#                          field (speed 3, turning 3 degrees a frame)
#   --sprites N            generated data set: N spinning, animated 16 x 16
#                          sprites (the scene of bench/sprite_fps.sh); N = 0
#                          is an empty level
#   --input                hold Z (fire) and sweep left and right with
#                          xdotool, so that the shipped level really plays
#   --option OPTION        give the game OPTION as well (again for more),
#                          e.g. --option --overlay for the debug overlay
#   --stage N              play stage N at once (--stage N); without it a
#                          data set with a title screen shows the title
#
#   bench/frame_report.sh [--binary build/vexal] [--data DIR_OR_ARCHIVE] [--input]
#       [--seconds N] [--bullets N | --round-bullets N | --spinning-bullets N
#        | --rice-bullets N [--lasers N]]
#       [--sprites N]
#       [--stage N] [--option OPTION ...]
#
# The game's settings, scores and replays go into the run's temporary
# folder, never the user's.
#
# The stamp library is looked up beside the binary. Needs xvfb-run, python3,
# /usr/bin/time, ImageMagick's convert (generated scenes) and xdotool
# (--input).
set -eu

usage() {
    sed -n '/^#   bench\/frame_report.sh/,/^#        | --rice/p' "$0" | sed 's/^# *//' >&2
    exit 2
}

binary=build/vexal
data=
seconds=30
bullets=
round=0
rice=0
lasers=0
sprites=
input=0
stage=
options=
while [ $# -gt 0 ]; do
    case $1 in
    --binary) binary=${2:?}; shift 2 ;;
    --data) data=${2:?}; shift 2 ;;
    --seconds) seconds=${2:?}; shift 2 ;;
    --bullets) bullets=${2:?}; round=0; rice=0; shift 2 ;;
    --round-bullets) bullets=${2:?}; round=1; rice=0; shift 2 ;;
    --spinning-bullets) bullets=${2:?}; round=2; rice=0; shift 2 ;;
    --rice-bullets) bullets=${2:?}; round=0; rice=1; shift 2 ;;
    --lasers) lasers=${2:?}; shift 2 ;;
    --sprites) sprites=${2:?}; shift 2 ;;
    --input) input=1; shift ;;
    --stage) stage=${2:?}; shift 2 ;;
    --option) options="${options:+$options }${2:?}"; shift 2 ;;
    *) usage ;;
    esac
done
scenes=0
for chosen in "$data" "$bullets" "$sprites"; do
    [ -n "$chosen" ] && scenes=$((scenes + 1))
done
[ "$scenes" -le 1 ] ||
    { echo "choose one of --data, --bullets, --round-bullets, --spinning-bullets, --rice-bullets, --sprites" >&2; exit 2; }
[ "$scenes" -eq 1 ] || sprites=0

binary=$(realpath "$binary")
stamp_library=$(dirname "$binary")/vexal_frame_stamp.so
[ -x "$binary" ] || { echo "no game binary $binary" >&2; exit 1; }
[ -f "$stamp_library" ] || { echo "no $stamp_library: build the target vexal_frame_stamp" >&2; exit 1; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
game="$dir/game"
mkdir -p "$game/vexal"

# The files every generated scene needs: font, hero, status panel, ground.
write_base_data() {
    (
        cd "$game/vexal"
        convert -size 768x8 xc:white PNG32:fontg.png
        printf '8x8;\n' > fontg.png.spr
        convert -size 64x64 xc:lime PNG32:kel_2.png
        printf '64x64;\n' > kel_2.png.spr
        convert -size 640x480 xc:navy PNG32:ui.png
        convert -size 256x256 gradient:olive-tan grnd03.jpg
        : > hero.luc
    )
}

if [ -n "$data" ]; then
    scene="data set $data"
    if [ -f "$data" ]; then
        rmdir "$game/vexal"
        cp "$data" "$game/vexal.dat"
    elif [ -e "$data/vexal" ] || [ -e "$data/vexal.dat" ]; then
        rmdir "$game/vexal"
        [ -e "$data/vexal" ] && cp -R "$data/vexal" "$game/vexal"
        [ -e "$data/vexal.dat" ] && cp "$data/vexal.dat" "$game/vexal.dat"
    else
        cp -R "$data/." "$game/vexal/"
    fi
elif [ -n "$bullets" ]; then
    scene="$bullets enemy bullets standing (generated data set)"
    facing=
    if [ "$round" = 1 ]; then
        scene="$bullets round enemy bullets standing, upright (generated data set)"
        facing='enbullet_proto_set_facing(proto, 0, 0)'
    elif [ "$round" = 2 ]; then
        scene="$bullets round enemy bullets standing, spinning (generated data set)"
        facing='enbullet_proto_set_facing(proto, 0, 3)'
    elif [ "$rice" = 1 ]; then
        scene="$bullets oblong enemy bullets standing (generated data set)"
    fi
    # Stopping a bullet stops its spin too: spinning ones are made still.
    speed=1 stop='enbullet_stop(id)'
    [ "$round" = 2 ] && speed=0 stop=''
    [ "$lasers" -gt 0 ] && scene="$scene, $lasers curving lasers of 64 nodes"
    write_base_data
    (
        cd "$game/vexal"
        # Two 10 x 10 cells, a ring and a dot (or two grains of rice
        # pointing up), animated.
        if [ "$rice" = 1 ]; then
            convert -size 20x10 xc:none -fill white -draw 'ellipse 4.5,4.5 2.5,4.5 0,360' \
                -fill '#ff4060' -draw 'ellipse 14.5,4.5 1.5,3.5 0,360' PNG32:bullet.png
        else
            convert -size 20x10 xc:none -fill white -draw 'circle 4.5,4.5 4.5,0.5' \
                -fill '#ff4060' -draw 'circle 14.5,4.5 14.5,2' PNG32:bullet.png
        fi
        printf '10x10;\n0 4 1 4;\n' > bullet.png.spr
        printf 'spritesheet_load("fontg.png")\nspritesheet_load("kel_2.png")\n' > init.luc
        printf 'spritesheet_load("bullet.png")\n' >> init.luc
        cat > level1.luc <<LUA
-- Nothing may hit or graze the hero, so the bullets only go if something
-- else removes them; they are checked once a second and replaced.
engine_god_mode(-1)
local proto = enbullet_create_proto("bullet.png", 1, 1, 1)
$facing
math.randomseed(1)
local bullets = {}
local function place(i)
    local id = enbullet_create(proto, math.random(6, 378), math.random(6, 442), $speed,
                               math.random(0, 359))
    $stop
    -- The first answer may collect an earlier owner of the number.
    repeat until not enbullet_destroyed(id)
    bullets[i] = id
end
for i = 1, $bullets do place(i) end
local laser_proto = enbullet_create_proto("bullet.png", 0, 0, 1)
for i = 1, $lasers do
    local l = enlaser_create_curving(laser_proto, math.random(60, 324), math.random(60, 388), 3,
                                     math.random(0, 359), 64, 8)
    enlaser_set_turn(l, 3)
end
while true do
    wait_time(60)
    for i = 1, $bullets do
        if enbullet_destroyed(bullets[i]) then place(i) end
    end
end
LUA
    )
else
    scene="$sprites spinning animated sprites (generated data set)"
    write_base_data
    (
        cd "$game/vexal"
        convert -size 32x32 xc:none -fill white -draw 'circle 7,7 7,1' \
            -fill red -draw 'circle 23,7 23,1' PNG32:dot.png
        printf '16x16;\n0 4 1 4;\n' > dot.png.spr
        printf 'spritesheet_load("fontg.png")\nspritesheet_load("kel_2.png")\n' > init.luc
        printf 'spritesheet_load("dot.png")\n' >> init.luc
        cat > level1.luc <<LUA
math.randomseed(1)
for i = 1, $sprites do
    local id = sprite_create("dot.png", LAYER_ENEMY)
    sprite_set_position(id, math.random(8, 376), math.random(8, 440), 0)
    sprite_set_speed(id, 0, 0, 3)
    sprite_start_animation(id, 1, 0)
end
LUA
    )
fi

cat > "$dir/run.py" <<'PY'
import os, subprocess, sys, threading, time

binary, library, directory, seconds, use_input, scene, stage, options = sys.argv[1:9]
seconds, use_input = float(seconds), use_input == "1"
stamps_path = os.path.join(directory, "..", "stamps.txt")
time_path = os.path.join(directory, "..", "time.txt")
errors_path = os.path.join(directory, "..", "errors.txt")


def x_server_cpu():
    """CPU seconds used so far by the Xvfb serving this display, or None."""
    display = os.environ.get("DISPLAY", "")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
            if os.path.basename(args[0]) != b"Xvfb" or display.encode() not in args:
                continue
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        except OSError:
            continue
    return None


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout


def drive(done):
    """Holds Z and sweeps the hero left and right until the game ends."""
    found = subprocess.run(["timeout", "30", "xdotool", "search", "--sync", "--onlyvisible",
                            "--name", ".*"], capture_output=True, text=True).stdout.split()
    if not found:
        print("no game window for the input driver", file=sys.stderr)
        return
    xdotool("windowfocus", "--sync", found[0])
    xdotool("keydown", "z")
    sweep = 0
    while not done.is_set():
        key = "Left" if sweep % 2 == 0 else "Right"
        xdotool("keydown", key)
        done.wait(0.6)
        xdotool("keyup", key)
        sweep += 1
    xdotool("keyup", "z")


command = ["/usr/bin/time", "-f", "%e %U %S %M", "-o", time_path,
           "timeout", "-s", "TERM", str(seconds),
           "env", f"LD_PRELOAD={library}", f"VEXAL_FRAME_STAMPS={stamps_path}",
           f"XDG_CONFIG_HOME={directory}/config", f"XDG_DATA_HOME={directory}/share", binary]
if stage:
    command += ["--stage", stage]
command += options.split()
x_before = x_server_cpu()
start = time.monotonic_ns()
with open(errors_path, "w") as errors:
    game = subprocess.Popen(command, cwd=directory, stderr=errors)
done = threading.Event()
driver = threading.Thread(target=drive, args=(done,)) if use_input else None
if driver:
    driver.start()
game.wait()
x_after = x_server_cpu()
done.set()
if driver:
    driver.join()

window, swaps = None, []
with open(stamps_path) as f:
    for line in f:
        what, ns = line.split()
        if what == "window" and window is None:
            window = int(ns)
        elif what == "swap":
            swaps.append(int(ns))
with open(time_path) as f:
    wall, user, system, rss_kib = f.read().split()[-4:]
wall, user, system, rss_kib = float(wall), float(user), float(system), int(rss_kib)
with open(errors_path) as f:
    error_lines = f.read().splitlines()

ms = lambda ns: ns / 1e6
print(f"scene: {scene}; {seconds:g} s{', input: Z held, sweeping left and right' if use_input else ''}")
if len(swaps) < 2:
    sys.exit(f"only {len(swaps)} frames were presented")
span = (swaps[-1] - swaps[0]) / 1e9
frames = sorted(ms(b - a) for a, b in zip(swaps, swaps[1:]))
per_second = []
second_start = swaps[0]
while second_start + 1e9 <= swaps[-1]:
    per_second.append(sum(second_start <= s < second_start + 1e9 for s in swaps))
    second_start += 1e9
rank = lambda p: frames[min(len(frames) - 1, max(0, int(-(-p * len(frames) // 100)) - 1))]
print(f"frames presented: {len(swaps)} in {span:.2f} s after the first")
if per_second:
    print(f"FPS (frames of play per wall-clock second): average {(len(swaps) - 1) / span:.1f}, "
          f"min {min(per_second)} over {len(per_second)} full seconds")
else:
    print(f"FPS: average {(len(swaps) - 1) / span:.1f} (no full second)")
print(f"frame time ms: p50 {rank(50):.1f}, p95 {rank(95):.1f}, p99 {rank(99):.1f}, "
      f"max {frames[-1]:.1f}")
over = sum(t > 20 for t in frames)
print(f"frames over 20 ms: {100 * over / len(frames):.1f} % ({over} of {len(frames)})")
x_share = ""
if x_before is not None and x_after is not None:
    x_share = f"; X server {(x_after - x_before) / wall:.2f}"
print(f"CPU s per wall s: game {(user + system) / wall:.2f} (user {user:.2f} s + system "
      f"{system:.2f} s over {wall:.2f} s){x_share}")
if window is not None:
    print(f"start-up ms: process start to window open {ms(window - start):.1f}, window open to "
          f"first frame {ms(swaps[0] - window):.1f}, process start to first frame "
          f"{ms(swaps[0] - start):.1f}")
print(f"peak RSS: {rss_kib / 1024:.1f} MiB")
# Under --debug the game tells at its end what its copies of cells hold.
copies = [line for line in error_lines if line.startswith("cell copies:")]
if copies:
    print(copies[-1])
    error_lines = [line for line in error_lines if not line.startswith("cell copies:")]
if error_lines:
    print(f"the game wrote {len(error_lines)} lines to its error stream, first: {error_lines[0]}")
PY

SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24 -noreset -ardelay 100000" \
    python3 "$dir/run.py" "$binary" "$stamp_library" "$game" "$seconds" "$input" "$scene" \
    "${stage:-}" "${options:-}"
