#!/usr/bin/env bash
# Start-up benchmark: time from process start to the main window shown with
# the farm list loaded, on a database of 50 farms and 5,000 fields per year,
# against a minimal Qt Widgets program that shows one empty window. Beside it:
# the same window with one line of text, and the main window's form built by
# Qt alone from its .ui file (no data), which shows how much of the start-up
# is the window itself and how much is the program's own work.
#
#   tests/benchmarks/startup.sh [build folder] [runs]
#
# The build folder (default build-bench-startup) is configured as a Release build
# with -DDIDUD_BENCHMARKS=ON. The programs run offscreen in `runs` rounds
# (default 21) of A B: the program, then the empty window (then the two other
# yardsticks). Printed: the median wall time of each, and the ratio of each
# round's pair as median, least and spread, beside the target.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build-bench-startup}"
runs="${2:-21}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIDUD_TESTS=OFF -DDIDUD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --parallel --target didud_startup_probe didud_minimal_window didud_form_window didud_startup_db >/dev/null

bench="$build/bench-startup"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A program folder of its own: the probe, the definitions library, the
# icons, the settings file pointing at the big database; a home of its own
# for the parameter file.
mkdir -p "$work/prog" "$work/home" "$work/data"
cp "$bench/didud_startup_probe" "$build/bin/libTabdef32.so" "$work/prog/"
[ -d "$build/bin/Icons" ] && cp -r "$build/bin/Icons" "$work/prog/"
[ -f "$build/bin/Message.ini" ] && cp "$build/bin/Message.ini" "$work/prog/"
cp "$bench/Feldra.db3" "$work/data/Feldra.db3"
printf '[Datei]\nDB=%s\n' "$work/data/Feldra.db3" > "$work/prog/ZEDeza.ini"

export QT_QPA_PLATFORM=offscreen HOME="$work/home"

time_once() { # prints microseconds of one run of "$@"
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "run failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}
median() { # of microseconds, printed in milliseconds
  sort -n | awk '{ a[NR] = $1 } END { printf "%.1f", a[int((NR + 1) / 2)] / 1000 }'
}

# One warm-up run each, so all start with the same file-system cache.
time_once "$work/prog/didud_startup_probe" >/dev/null
time_once "$bench/didud_minimal_window" >/dev/null
time_once "$bench/didud_form_window" >/dev/null
# Runs alternate, so a machine that gets busier or quieter during the
# measurement shifts all programs alike.
: > "$work/didud.ms"
: > "$work/minimal.ms"
: > "$work/text.ms"
: > "$work/form.ms"
for _ in $(seq "$runs"); do
  time_once "$work/prog/didud_startup_probe" >> "$work/didud.ms"
  time_once "$bench/didud_minimal_window" >> "$work/minimal.ms"
  time_once "$bench/didud_minimal_window" text >> "$work/text.ms"
  time_once "$bench/didud_form_window" >> "$work/form.ms"
done
didud_ms=$(median < "$work/didud.ms")
minimal_ms=$(median < "$work/minimal.ms")
text_ms=$(median < "$work/text.ms")
form_ms=$(median < "$work/form.ms")
# One ratio per round (A and B ran next to each other).
ratios() { paste "$1" "$2" | awk '{ printf "%.4f\n", $1 / $2 }' | sort -n; }
summary() { # median, least and most of the rounds' ratios of file $1 to file $2
  ratios "$1" "$2" | awk -v target="$3" '{ r[NR] = $1 } END {
    m = r[int((NR + 1) / 2)]
    printf "%.2fx (min %.2fx, spread %.2f-%.2fx, %d rounds A B)", m, r[1], r[1], r[NR], NR
    if (target != "") printf " target <= %.2fx %s", target, (m <= target ? "met" : "NOT MET")
    printf "\n" }'
}

echo "start-up to main window with farm list (50 farms, 5,000 fields/year): ${didud_ms} ms"
echo "minimal Qt Widgets program with one empty window:                    ${minimal_ms} ms"
echo "the same window showing one line of text (font set-up paid):     ${text_ms} ms"
echo "the main window's form alone, built by Qt from its .ui, no data:     ${form_ms} ms"
echo "ratio: start-up to the main window vs an empty Qt window: $(summary "$work/didud.ms" "$work/minimal.ms" 1.3)"
echo "ratio to the window with text: $(summary "$work/didud.ms" "$work/text.ms" "")"
echo "ratio to the main window's form alone: $(summary "$work/didud.ms" "$work/form.ms" "")"
# The share of the ratio that comes with the window's menus, grid and fonts
# before any of the program's own work.
echo "the form alone vs the empty window: $(summary "$work/form.ms" "$work/minimal.ms" "")"
