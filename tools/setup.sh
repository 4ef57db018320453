#!/bin/sh
# Installs every Debian package that building, playing and testing vexal
# needs (libpng, libsndfile and libzip for the data tools' pictures, sounds
# and archives, tinyxml2 for BulletML patterns and
# expat for where a pattern file stops being XML, the
# reference BulletML library and the shooters' data packages whose pattern
# files the corpus test plays, clang and its sanitizer runtime for the fuzzer, time for the
# timed benchmark runs, dpkg-dev and file for building the Debian package,
# lintian for checking it, desktop-file-utils, appstream and groff for
# checking the desktop entry, its AppStream metadata and the manual page,
# lua-check for checking the shipped scripts with the .luacheckrc that
# --lua-api writes).
# Run as root on Debian 12; packages already present are kept.
set -e
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
    build-essential cmake pkg-config clang clang-format libclang-rt-14-dev time \
    libsdl1.2-dev libsdl-image1.2-dev libsdl-mixer1.2-dev \
    liblua5.1-0-dev libzzip-dev zlib1g-dev libzip-dev libglu1-mesa-dev libx11-dev \
    libpng-dev libsndfile1-dev \
    libtinyxml2-dev libexpat1-dev libbulletml-dev rrootage-data noiz2sa-data parsec47-data \
    googletest libgtest-dev libbenchmark-dev \
    xvfb xauth xdotool imagemagick libgl1-mesa-dri \
    libfreetype-dev libjpeg62-turbo-dev fonts-dejavu-core \
    dpkg-dev file lintian desktop-file-utils appstream groff-base man-db lua-check >/dev/null
