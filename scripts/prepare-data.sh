#!/usr/bin/env bash
# prepare-data.sh <program folder>
#
# Gives the program in <program folder> (the build's bin/) the user's data
# folder: scripts/run.sh calls it after every build, before the program starts.
#
# The records and the user's settings live in the data folder
# ${XDG_DATA_HOME:-~/.local/share}/didud/, never in the build folder, so that
# deleting the build folder for a clean rebuild loses nothing:
#   Feldra.db3  the working database; on the first run a copy of the sample.
#               A database that is there is never overwritten.
#   ZEDeza.ini  the user's settings file; written, pointing at that database,
#               only when there is none. The user's own settings stay as they are.
# The program reads ZEDeza.ini beside itself: there the script puts a link to
# the data folder's file when the program folder has none, so a fresh build
# folder finds the records and the settings again.
#
# Earlier versions kept the working copy in <program folder>/Daten/ and the
# settings file beside the program; the first run hands both over to the data
# folder once (the files in Daten/ are copied, not moved).
set -euo pipefail

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 <program folder>" >&2
  exit 2
fi
bin=$(cd "$1" && pwd)
# A relative XDG_DATA_HOME is to be ignored, as an unset one.
data_home=${XDG_DATA_HOME:-}
case "$data_home" in
  /*) ;;
  *) data_home="$HOME/.local/share" ;;
esac
data="$data_home/didud"
settings="$data/ZEDeza.ini"
database="$data/Feldra.db3"
link="$bin/ZEDeza.ini"
old="$bin/Daten"

mkdir -p "$data"

# Writes stdin to a file whole or not at all: a scratch file beside it, then
# renamed over it.
write_whole() {
  local scratch
  scratch=$(mktemp "$(dirname "$1")/.$(basename "$1").XXXXXX")
  if ! cat >"$scratch" || ! sync "$scratch" || ! mv -f "$scratch" "$1"; then
    rm -f "$scratch"
    return 1
  fi
}

# The database named by a settings file's key DB (the first one).
database_of() {
  sed -n 's/\r$//; s/^DB=//p' "$1" | head -n 1
}

if [ -f "$link" ] && [ ! -L "$link" ]; then
  if [ -e "$settings" ]; then
    echo "prepare-data.sh: $link is a file of its own; the program reads it, not $settings." >&2
  elif [ "$(database_of "$link")" = "$old/Feldra.db3" ] && [ -e "$old/Feldra.db3" ] && [ -e "$database" ]; then
    echo "prepare-data.sh: both $old and $data hold a Feldra.db3; the program keeps working in" \
      "$old until you move its files into $data yourself and delete $link." >&2
  else
    if [ "$(database_of "$link")" = "$old/Feldra.db3" ] && [ -e "$old/Feldra.db3" ]; then
      # Nothing in the data folder is overwritten: an entry it has already
      # stays as it is.
      shopt -s dotglob nullglob
      for entry in "$old"/*; do
        [ -e "$data/$(basename "$entry")" ] || cp -a "$entry" "$data/"
      done
      shopt -u dotglob nullglob
      ENVIRON_FROM="DB=$old/Feldra.db3" ENVIRON_TO="DB=$database" \
        awk '{ line = $0; sub(/\r$/, "", line) }
             line == ENVIRON["ENVIRON_FROM"] && !done { print ENVIRON["ENVIRON_TO"]; done = 1; next }
             { print }' "$link" | write_whole "$settings"
    else
      write_whole "$settings" <"$link"
    fi
    rm -f "$link"
  fi
fi

if [ ! -e "$settings" ]; then
  if [ ! -e "$database" ]; then
    # The build's files may be read-only; the working copy must not be. The
    # hard link puts the copy in place whole and fails rather than replace a
    # database that appeared meanwhile.
    scratch=$(mktemp "$data/.Feldra.db3.XXXXXX")
    if ! cp "$bin/sample/Feldra.db3" "$scratch" || ! chmod u+rw "$scratch" || ! sync "$scratch" ||
      ! ln "$scratch" "$database"; then
      rm -f "$scratch"
      exit 1
    fi
    rm -f "$scratch"
  fi
  printf '[Datei]\nDB=%s\n' "$database" | write_whole "$settings"
fi

if [ ! -e "$link" ] && [ ! -L "$link" ]; then
  ln -s "$settings" "$link"
fi
