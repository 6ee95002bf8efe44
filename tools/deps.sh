#!/bin/sh
# Installs the Debian packages a step needs, when missing:
#   deps.sh          the program's own build (make run)
#   deps.sh package  and dpkg-dev and debhelper for the Debian package (make package)
#   deps.sh test     and the tests' (make build, make test)
#   deps.sh bench    and make bench's (the reference program, Google
#                    Benchmark, valgrind and perf)
# As root it runs apt-get; otherwise it prints the line to run and fails.
set -e
# The program: a C++ compiler and lld (which lays the start-up out as
# cmake/link_order.txt asks), ncursesw, SDL2's headers (the library is
# opened at run time), Boost's Beast and Asio for --serve, libqrencode for
# its address as a QR code, SQLite and libpq (PostgreSQL's client) for
# --records, OpenSSL's libcrypto for the hashes of the resume keys the
# record keeps, nlohmann-json for the teacher's messages; ccache for
# rebuilds; emscripten and the node module it needs (node-acorn) for the
# practice page's module, which --serve embeds. (Debian's emscripten runs
# with Debian's node or another node 18+; the build points it at
# /usr/share/nodejs for its modules.)
PACKAGES="cmake g++ lld make pkg-config libncurses-dev libsdl2-dev libboost-dev libqrencode-dev libsqlite3-dev libpq-dev libssl-dev nlohmann-json3-dev ccache
  emscripten node-acorn"
# The tests: GoogleTest, libvterm for the pseudo-terminal, tmux to play the
# program inside a multiplexer, clang for the fuzz targets, the validators
# of the installed files, lintian, systemd's analyzer for the unit,
# debhelper for the package and devscripts' hardening-check of its binary,
# chromium, nginx (with openssl for the test certificate) and a Japanese
# font for the page in a real browser and behind a proxy; poppler-utils
# (pdftoppm) and zbar-tools (zbarimg) to read back the QR codes of the
# join cards the browser prints; PostgreSQL's server for the record kept
# there (its tests start their own).
TEST_PACKAGES="dpkg-dev debhelper devscripts openssl libgtest-dev libvterm-dev tmux clang libclang-rt-14-dev desktop-file-utils appstream man-db groff-base
  lintian systemd chromium nginx fonts-ipafont-gothic poppler-utils zbar-tools postgresql"
case "$1" in
  package) PACKAGES="$PACKAGES dpkg-dev debhelper" ;;
  test) PACKAGES="$PACKAGES $TEST_PACKAGES" ;;
  bench) PACKAGES="$PACKAGES $TEST_PACKAGES dialog libbenchmark-dev valgrind linux-perf strace" ;;
esac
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
