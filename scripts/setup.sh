#!/bin/sh
# Installs the Debian packages the project needs to build, test and run.
# Idempotent: when everything is present it says nothing and changes nothing.
set -eu

PACKAGES="
build-essential cmake ninja-build pkg-config git make python3
libgtest-dev libgmock-dev libbenchmark-dev
libsqlite3-dev
libcairo2-dev libpng-dev libjpeg62-turbo-dev libtiff-dev
libfontconfig-dev fontconfig fonts-liberation
libcups2-dev cups cups-client liblcms2-dev
libcupsimage2-dev cups-ppdc cups-filters ghostscript
libgutenprint-dev
xdg-utils
qt6-base-dev
icc-profiles-free
clang libclang-rt-14-dev
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
else
  SUDO="sudo"
fi

echo "setup: installing$missing" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
