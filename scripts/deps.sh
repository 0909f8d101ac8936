#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when any is missing.
# libpng and giflib are there only as oracles for the codec tests; libexif reads the date a photo
# was taken for the batch date stamp; WenQuanYi Micro Hei draws the menus in place of their
# "宋体". With --bench: libvips and ImageMagick, the peers the benchmarks are measured against.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libjpeg62-turbo-dev zlib1g-dev
  libgtest-dev libbenchmark-dev
  libpng-dev libgif-dev libexif-dev
  fonts-liberation fonts-dejavu-core fonts-lato fonts-wqy-microhei
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(libvips-dev libvips-tools imagemagick)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi
