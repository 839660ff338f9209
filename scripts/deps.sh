#!/usr/bin/env bash
# Installs the Debian packages that building and testing didud need; with
# --run also what a user needs to work with it (scripts/run.sh passes it),
# with --benchmarks also what the benchmarks compare against.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
run=false
benchmarks=false
for arg in "$@"; do
  case "$arg" in
    --run) run=true ;;
    --benchmarks) benchmarks=true ;;
  esac
done

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# Whether one of the desktops' file managers is there.
has_file_manager() {
  local manager
  for manager in nautilus dolphin thunar nemo caja pcmanfm pcmanfm-qt konqueror; do
    command -v "$manager" >/dev/null 2>&1 && return 0
  done
  return 1
}

PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libshp-dev libzip-dev libpugixml-dev libxlsxwriter-dev
  qt6-translations-l10n
  fonts-dejavu-core locales
  # The windows and the application lists are laid out in Arial. Liberation Sans
  # has its widths and heights and fontconfig takes it for Arial; without it
  # a fresh machine draws Arial as DejaVu Sans or Nimbus Sans, wider or
  # taller, and cuts off labels and columns.
  fonts-liberation
  poppler-utils
  python3-uno
  weasyprint
)
# The workbook of the record card opens in LibreOffice Calc, driven through its
# UNO interface by a helper run with the system's Python. A user gets the
# office with its windows, and so does a machine that already has the desktop
# office; elsewhere the variant without windows is enough to build and test.
# The two conflict: installing libreoffice-calc (with libreoffice-core) makes
# apt remove libreoffice-calc-nogui and libreoffice-core-nogui, and later runs
# without --run then keep the office with its windows.
if $run || installed libreoffice-core; then
  PACKAGES+=(libreoffice-calc)
else
  PACKAGES+=(libreoffice-calc-nogui)
fi
# The manual, the folders and the web addresses open through the desktop's
# opener (xdg-open, which needs `file` to tell a file's type and the desktop
# files' index to find its program), the manual in a PDF viewer. The office's
# own dialogs (the workbook's) speak the desktop's language when the office
# has it: German comes with its language pack.
if $run; then
  PACKAGES+=(xdg-utils file desktop-file-utils qpdfview qpdfview-translations libreoffice-l10n-de)
  # The web addresses (GIS, LEA) need a browser. A machine that has one keeps
  # it as its browser; elsewhere Debian's Firefox ESR is installed. The program
  # starts the browser in its own language (German): Debian's browsers speak
  # it with their German pack.
  if ! command -v x-www-browser >/dev/null 2>&1 || installed firefox-esr; then
    PACKAGES+=(firefox-esr firefox-esr-l10n-de)
  fi
  if installed chromium; then
    PACKAGES+=(chromium-l10n)
  fi
  # The record card's "AUM" opens the farm's folder of documents, into which
  # the user drops the papers of the agri-environment measures. Without a file
  # manager the desktop's opener shows a folder in the browser, where nothing
  # can be dropped: a machine without one gets PCManFM, small, and registered
  # as the program for folders.
  if ! has_file_manager; then
    PACKAGES+=(pcmanfm)
  fi
fi

# Another installation (a second terminal, the system's automatic updates)
# holds the package manager's lock: wait for it to finish instead of failing.
apt_get() {
  local log waited=0
  log=$(mktemp)
  while ! $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 "$@" 2>"$log"; do
    if grep -qE '/var/(lib|cache)/[a-z/]*lock' "$log" && [ "$waited" -lt 900 ]; then
      [ "$waited" -eq 0 ] && echo "deps.sh: another installation is running; waiting for it to finish ..." >&2
      sleep 5
      waited=$((waited + 5))
      continue
    fi
    cat "$log" >&2
    rm -f "$log"
    return 1
  done
  cat "$log" >&2
  rm -f "$log"
}

# Only for the benchmarks (scripts/deps.sh --benchmarks): GDAL's converter is
# the yardstick of bench_andi_import. Building and testing do without it.
if $benchmarks; then
  PACKAGES+=(gdal-bin)
fi
missing=()
for p in "${PACKAGES[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt_get update
  apt_get install -y --no-install-recommends "${missing[@]}"
fi

# The programs the user meets (viewer, browser, office) are started with the
# German locale for their menus; the programs built on the C library's locales
# (the browser) need it generated, else they fall back to English.
if $run && ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  if grep -q '^# *de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  elif ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen
fi
