#!/usr/bin/env bash
# Installs what is needed, builds the program (Release) and starts it.
#
# On the first run a working copy of the sample database is put into
# build-run/bin/Daten/ and a settings file ZEDeza.ini pointing at it beside the
# program. Both are left alone on every later run: a settings file or a
# database the user has changed or pointed elsewhere is never overwritten.
set -euo pipefail
cd "$(dirname "$0")/.."

# Besides what the build needs, a user gets LibreOffice Calc with its windows
# (the record card opens the fertiliser-ordinance workbook in it; the tests
# make do with the variant without), the desktop's opener and a PDF viewer.
scripts/deps.sh --run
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
