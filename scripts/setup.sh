#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building and testing Трапезар.
# Idempotent: when every package is there it only checks and returns.
set -euo pipefail

PACKAGES=(
  cmake g++ make pkg-config locales openssl python3 faketime
  qt6-base-dev libqt6sql6-sqlite qt6-translations-l10n
  libsqlite3-dev sqlite3 libgtest-dev
  mdbtools mdbtools-dev
  libbenchmark-dev
  libreoffice-calc libreoffice-dev libreoffice-l10n-ru hunspell-ru python3-openpyxl
  dpkg-dev desktop-file-utils poppler-utils lintian appstream
  libcups2-dev cups printer-driver-cups-pdf
  postgresql libpq-dev libqt6sql6-psql
  libcurl4-openssl-dev openssh-server openssh-client
  xvfb xdotool wmctrl matchbox-window-manager dbus-daemon dbus-x11 at-spi2-core python3-pyatspi
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=()
if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then SUDO=(sudo); fi

# The users' own locale, under which the tests run too.
has_russian() { locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; }
make_russian() {
  has_russian && return 0
  if [ "$(id -u)" -ne 0 ] && [ ${#SUDO[@]} -eq 0 ]; then
    echo "setup: the locale ru_RU.UTF-8 is missing and this user is not root (no sudo)" >&2
    exit 1
  fi
  echo "setup: generating the locale ru_RU.UTF-8"
  "${SUDO[@]}" sed -i 's/^# *\(ru_RU\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ru_RU\.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | "${SUDO[@]}" tee -a /etc/locale.gen >/dev/null
  "${SUDO[@]}" locale-gen >/dev/null
}

if [ ${#missing[@]} -eq 0 ]; then
  make_russian
  exit 0
fi

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ] && [ ${#SUDO[@]} -eq 0 ]; then
  echo "setup: these packages are missing and this user is not root (no sudo): ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
make_russian
