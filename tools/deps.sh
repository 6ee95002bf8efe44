#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing;
# `deps.sh bench` adds what make bench needs (the reference program, Google
# Benchmark, valgrind and perf).
# As root it runs apt-get; otherwise it prints the line to run and fails.
set -e
# libboost-dev: Beast and Asio for --serve; chromium, nginx, nlohmann-json3-dev
# and a Japanese font: the tests of the page in a real browser and behind a proxy.
PACKAGES="cmake g++ make pkg-config libncurses-dev libsdl2-dev libvterm-dev libgtest-dev clang libclang-rt-14-dev desktop-file-utils appstream man-db groff-base dpkg-dev libboost-dev chromium nginx nlohmann-json3-dev fonts-ipafont-gothic"
if [ "$1" = bench ]; then
  PACKAGES="$PACKAGES dialog libbenchmark-dev valgrind linux-perf strace"
fi
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends $missing >/dev/null
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install$missing" >&2
  exit 1
fi
