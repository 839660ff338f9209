#!/usr/bin/env bash
# Installs what is needed, builds the program (Release) and starts it.
#
# The records live outside the build folder, in the user's data folder
# ${XDG_DATA_HOME:-~/.local/share}/didud/ (scripts/prepare-data.sh): on the
# first run a working copy of the sample database and a settings file
# ZEDeza.ini pointing at it are put there, and the program folder gets a link
# to that settings file. A database or a settings file that is there is never
# overwritten, so deleting build-run/ for a clean rebuild loses nothing. Its
# messages (keys taken over from a file an editor put in place of the link, a
# link into another user's data folder, where the records live after the
# first run) are the last lines before the program starts.
set -euo pipefail
cd "$(dirname "$0")/.."

# Besides what the build needs, a user gets LibreOffice Calc with its windows
# and its German texts (the record card opens the fertiliser-ordinance
# workbook in it; the tests make do with the variant without), the desktop's
# opener, a PDF viewer and a web browser.
scripts/deps.sh --run
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIDUD_TESTS=OFF
cmake --build build-run --parallel

bin="$PWD/build-run/bin"
scripts/prepare-data.sh "$bin"

exec "$bin/didud" "$@"
