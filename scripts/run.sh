#!/usr/bin/env bash
# Installs what is needed, builds the program (Release) and starts it.
#
# On the first run a working copy of the sample database is put into
# build-run/bin/Daten/ and a settings file ZEDeza.ini pointing at it beside the
# program. Both are left alone on every later run: a settings file or a
# database the user has changed or pointed elsewhere is never overwritten.
set -euo pipefail
cd "$(dirname "$0")/.."

# The record card opens the fertiliser-ordinance workbook in LibreOffice Calc
# for the user to work in, so this machine gets the office with its windows
# (the tests make do with the variant without; this replaces it).
if ! dpkg-query -W -f='${Status}' libreoffice-core 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends libreoffice-calc python3-uno
fi
scripts/deps.sh
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIDUD_TESTS=OFF
cmake --build build-run --parallel

bin="$PWD/build-run/bin"
settings="$bin/ZEDeza.ini"
data="$bin/Daten"
if [ ! -e "$settings" ]; then
  if [ ! -e "$data/Feldra.db3" ]; then
    mkdir -p "$data"
    cp "$bin/sample/Feldra.db3" "$data/Feldra.db3"
  fi
  printf '[Datei]\nDB=%s\n' "$data/Feldra.db3" > "$settings"
fi

exec "$bin/didud" "$@"
