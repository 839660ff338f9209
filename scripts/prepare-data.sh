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
# folder finds the records and the settings again. An editor that saves by
# writing a new file and renaming it replaces that link by a file of its own:
# the script then takes the keys the data folder's file lacks into it (never
# changing a key it has) and puts the link back when the two files agree, or
# names the keys that differ.
#
# A build folder serves one data folder: a link into another one (another
# user's, or an earlier XDG_DATA_HOME) stops the script before anything is
# changed, since the program would work in the records there.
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

say() {
  echo "prepare-data.sh: $*" >&2
}

# The link's target as an absolute path.
link_target() {
  local target
  target=$(readlink "$link")
  case "$target" in
    /*) ;;
    *) target="$bin/$target" ;;
  esac
  printf '%s\n' "$target"
}

if [ -L "$link" ]; then
  target=$(link_target)
  if [ "$target" != "$settings" ] &&
    ! { [ "$(basename "$target")" = ZEDeza.ini ] && [ -d "$data" ] && [ "$(dirname "$target")" -ef "$data" ]; }; then
    say "$link ist eine Verknüpfung auf $target, nicht auf Ihren Datenordner $data:" \
      "Das Programm dieses Ordners arbeitet in den Aufzeichnungen dort. Es wurde nichts geändert und nichts gestartet." \
      "Für eigene Aufzeichnungen legen Sie eine eigene Kopie des Projektordners an und starten dort scripts/run.sh." \
      "Ist der andere Datenordner Ihr früherer, verschieben Sie seine Dateien nach $data, löschen die Verknüpfung" \
      "$link und starten scripts/run.sh neu. Wollen Sie mit Absicht in den Aufzeichnungen dort arbeiten, starten" \
      "Sie das Programm direkt: $bin/didud."
    exit 1
  fi
fi

mkdir -p "$data"
# Set when this run gave the data folder its settings file.
first_run=false

# Writes stdin to a file whole or not at all: a scratch file beside it, then
# renamed over it. A file the user made a link (to a folder that is backed
# up, say) is written where the link points, so the link stays, and a file
# that is there keeps its permissions.
write_whole() {
  local scratch target
  target=$(readlink -f -- "$1") || target=$1
  scratch=$(mktemp "$(dirname "$target")/.$(basename "$target").XXXXXX")
  if [ -e "$target" ] && ! chmod --reference="$target" "$scratch"; then
    rm -f "$scratch"
    return 1
  fi
  if ! cat >"$scratch" || ! sync "$scratch" || ! mv -f "$scratch" "$target"; then
    rm -f "$scratch"
    return 1
  fi
}

# The data folder's settings file gets the keys of the program folder's file
# of its own that it lacks; a key it has keeps its value. Sections and keys
# compare without regard to ASCII case, values with blanks at both ends
# removed, as the program reads them. When the two files then agree, the
# program folder's file holds nothing the data folder's lacks and the link
# takes its place again; else it stays (the program reads it) and the keys
# whose values differ are named.
take_over_keys() {
  local merged notes taken differ file
  # Lines of text are what the merge understands; a file with NUL bytes (one
  # saved as UTF-16, which the program reads too) would look keyless, and the
  # link would replace it with its keys.
  for file in "$link" "$settings"; do
    if [ "$(tr -d '\000' <"$file" | wc -c)" != "$(wc -c <"$file")" ]; then
      say "$link ist eine eigene Datei statt der Verknüpfung auf $settings, und das Programm liest sie." \
        "$file ist nicht als einfacher Text gespeichert (etwa als UTF-16), daher wurde nichts übernommen." \
        "Tragen Sie die Einstellungen aus $link in $settings ein und löschen Sie $link; der nächste Start" \
        "von scripts/run.sh legt die Verknüpfung wieder an."
      return 0
    fi
  done
  merged=$(mktemp)
  notes=$(mktemp)
  if ! LC_ALL=C awk -v notes="$notes" '
    # The two files are told apart by name: after an empty first file
    # NR == FNR would hold for the second one too.
    function trim(text) { sub(/^[ \t]+/, "", text); sub(/[ \t]+$/, "", text); return text }
    {
      line = $0
      if (FNR == 1) { section = ""; sub(/^\357\273\277/, "", line) }
      crlf = sub(/\r$/, "", line)
    }
    # A section line: "[name]".
    line ~ /^[ \t]*\[/ {
      name = trim(line); sub(/^\[/, "", name); sub(/\].*$/, "", name); name = trim(name)
      section = tolower(name)
      if (FILENAME == ARGV[1] && !(section in ownName)) { ownName[section] = name; ownOrder[++ownSections] = section }
    }
    # A key line of a section (the program reads no key outside one).
    section != "" && line !~ /^[ \t]*[;#\[]/ && index(line, "=") > 0 {
      key = trim(substr(line, 1, index(line, "=") - 1))
      value = trim(substr(line, index(line, "=") + 1))
      id = section SUBSEP tolower(key)
      if (FILENAME == ARGV[1]) {
        if (!(id in ownValue)) { ownValue[id] = value; ownKey[id] = key; ownIds[section] = ownIds[section] SUBSEP id }
      } else if (!(id in dataValue)) {
        dataValue[id] = value
      }
    }
    FILENAME != ARGV[1] {
      if (FNR == 1) dataCrlf = crlf
      data[FNR] = $0
      if (line !~ /^[ \t]*$/) dataEnd[section] = FNR
      dataLines = FNR
    }
    END {
      eol = dataCrlf ? "\r" : ""
      for (s = 1; s <= ownSections; ++s) {
        section = ownOrder[s]
        count = split(substr(ownIds[section], 2), parts, SUBSEP)
        for (i = 1; i < count; i += 2) {
          id = parts[i] SUBSEP parts[i + 1]
          shown = "[" ownName[section] "] " ownKey[id]
          if (id in dataValue) {
            if (dataValue[id] != ownValue[id]) print "differ " shown > notes
          } else {
            print "taken " shown > notes
            added[section] = added[section] ownKey[id] "=" ownValue[id] eol "\n"
          }
        }
      }
      for (n = 1; n <= dataLines; ++n) {
        print data[n]
        for (section in dataEnd)
          if (dataEnd[section] == n && (section in added)) { printf "%s", added[section]; delete added[section] }
      }
      for (s = 1; s <= ownSections; ++s) {
        section = ownOrder[s]
        if (section in added) printf "[%s]%s\n%s", ownName[section], eol, added[section]
      }
    }' "$link" "$settings" >"$merged"; then
    rm -f "$merged" "$notes"
    say "$link ist eine eigene Datei statt der Verknüpfung auf $settings; sie konnte nicht gelesen werden."
    return
  fi
  taken=$(sed -n 's/^taken //p' "$notes" | paste -sd ',' - | sed 's/,/, /g')
  differ=$(sed -n 's/^differ //p' "$notes" | paste -sd ',' - | sed 's/,/, /g')
  rm -f "$notes"
  if [ -n "$taken" ]; then
    if ! write_whole "$settings" <"$merged"; then
      rm -f "$merged"
      say "$link ist eine eigene Datei statt der Verknüpfung auf $settings; deren Schlüssel ließen sich nicht" \
        "dorthin übernehmen ($settings konnte nicht geschrieben werden). Es wurde nichts geändert."
      return
    fi
    say "$link war eine eigene Datei statt der Verknüpfung auf $settings (ein Editor ersetzt die Verknüpfung" \
      "beim Speichern): Übernommen nach $settings: $taken."
  fi
  rm -f "$merged"
  if [ -n "$differ" ]; then
    say "$link ist eine eigene Datei statt der Verknüpfung auf $settings, und das Programm liest sie." \
      "Anders als dort steht darin: $differ. Tragen Sie den Wert, der gelten soll, in $settings ein und" \
      "löschen Sie $link; der nächste Start von scripts/run.sh legt die Verknüpfung wieder an." \
      "Bis dahin gilt $link, und nach einem neuen Übersetzen gilt $settings."
    return
  fi
  # The file's every key is in the data folder's file now: the link takes
  # its place, whole or not at all.
  local scratch
  scratch="$bin/.ZEDeza.ini.link.$$"
  if ln -s "$settings" "$scratch" && mv -fT "$scratch" "$link"; then
    [ -n "$taken" ] && say "$link ist wieder die Verknüpfung auf $settings; bearbeiten Sie künftig $settings."
    [ -z "$taken" ] && say "$link war eine eigene Datei mit denselben Einstellungen wie $settings; sie ist wieder" \
      "die Verknüpfung darauf. Bearbeiten Sie künftig $settings."
  else
    rm -f "$scratch"
  fi
  return 0
}

# The database named by a settings file's key DB (the first one).
database_of() {
  sed -n 's/\r$//; s/^[[:space:]]*[Dd][Bb][[:space:]]*=[[:space:]]*//p' "$1" | head -n 1
}

if [ -f "$link" ] && [ ! -L "$link" ]; then
  if [ -e "$settings" ]; then
    take_over_keys
  elif [ "$(database_of "$link")" = "$old/Feldra.db3" ] && [ -e "$old/Feldra.db3" ] && [ -e "$database" ]; then
    say "Sowohl $old als auch $data enthalten eine Feldra.db3; das Programm arbeitet weiter in $old," \
      "bis Sie dessen Dateien selbst nach $data verschieben und $link löschen."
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
    first_run=true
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
  first_run=true
fi

if [ ! -e "$link" ] && [ ! -L "$link" ]; then
  ln -s "$settings" "$link"
fi

# The one line a new user reads before the program starts: where the records
# are and how to keep a copy of them.
if $first_run; then
  echo "didud: Ihre Aufzeichnungen liegen jetzt in $(database_of "$settings") im Datenordner $data;" \
    "zur Sicherung kopieren Sie bei geschlossenem Programm diesen Ordner auf einen USB-Stick (Handbuch, „Datensicherung“)."
fi
