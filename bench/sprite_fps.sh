#!/bin/sh
# Timed run of the real game with many sprites on screen: builds a small data
# set whose level script creates COUNT spinning sprites of a 16 x 16 cell and
# logs, once per wall-clock second, how many frames of play it saw. Prints the
# frames per second of every full second and the game's CPU time.
#
#   bench/sprite_fps.sh [build/vexal] [COUNT] [SECONDS]
set -eu
binary=$(realpath "${1:-build/vexal}")
count=${2:-2000}
seconds=${3:-30}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/vexal"
cd "$dir/vexal"
convert -size 768x8 xc:white fontg.png
printf '8x8;\n' > fontg.png.spr
convert -size 64x64 xc:lime kel_2.png
printf '64x64;\n' > kel_2.png.spr
convert -size 640x480 xc:navy ui.png
convert -size 256x256 gradient:olive-tan grnd03.jpg
convert -size 32x32 xc:none -fill white -draw 'circle 7,7 7,1' -fill red -draw 'circle 23,7 23,1' dot.png
printf '16x16;\n0 4 1 4;\n' > dot.png.spr
printf 'spritesheet_load("fontg.png")\nspritesheet_load("kel_2.png")\n' > init.luc
: > hero.luc
cat > level1.luc <<LUA
spritesheet_load("dot.png")
math.randomseed(1)
for i = 1, $count do
    local id = sprite_create("dot.png", LAYER_ENEMY)
    sprite_set_position(id, math.random(8, 376), math.random(8, 440), 0)
    sprite_set_speed(id, 0, 0, 3)
    sprite_start_animation(id, 1, 0)
end
local log = io.open("fps.log", "w")
local second, frames = os.time(), 0
while true do
    wait_time(1)
    frames = frames + 1
    if os.time() ~= second then
        log:write(frames, "\n")
        log:flush()
        second, frames = os.time(), 0
    end
end
LUA
cd "$dir"
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1024x768x24 -noreset" \
    /usr/bin/time -f "cpu user %U s, system %S s, wall %e s" \
    timeout -s TERM "$seconds" "$binary" 2> time.log || true
# The first line counts a partial second.
echo "frames per wall-clock second:" $(tail -n +2 fps.log | tr '\n' ' ')
grep cpu time.log
