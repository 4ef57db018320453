#!/bin/sh
# Timed run of the real game with many sprites on screen: COUNT spinning,
# animated sprites of a 16 x 16 cell. The scene and the report (frame rate
# of every full second, frame times, CPU, start-up, memory) are those of
# bench/frame_report.sh --sprites.
#
#   bench/sprite_fps.sh [build/vexal] [COUNT] [SECONDS]
set -eu
exec "$(dirname "$0")/frame_report.sh" --binary "${1:-build/vexal}" --sprites "${2:-2000}" \
    --seconds "${3:-30}"
