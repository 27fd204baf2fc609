#!/bin/sh
# How far the profiles that `zezivo make-profile` makes reach into the printer's colours, judged
# by a peer: for every measurement file of icc-profiles-free, Argyll's colprof makes an ICC
# profile of the same measurements, and bench/colour_reach predicts through it (with Little CMS)
# what the inks of our job tables print. Also prints the profile maker's own smoothness figures.
#
#   scripts/measure-colour-reach.sh [BUILD] [OUT]
#
# Needs the Debian package argyll (colprof), which the project itself does not need and
# scripts/setup.sh therefore does not install: `apt-get install argyll`. The peer profiles are
# kept in OUT/peer and made only once (colprof takes about a minute per file).
set -eu
build=${1:-build}
out=${2:-out/colour-reach}
if ! command -v colprof >/dev/null 2>&1; then
  echo "measure-colour-reach: colprof not found; install the Debian package argyll" >&2
  exit 1
fi
if [ ! -x "$build/bench/colour_reach" ]; then
  echo "measure-colour-reach: $build/bench/colour_reach not built (it needs liblcms2-dev)" >&2
  exit 1
fi
mkdir -p "$out/peer" "$out/ours" "$out/home"
export QUILLMONT_HOME="$(cd "$out" && pwd)/home"
for ti3 in /usr/share/color/icc/*.ti3; do
  name=$(basename "$ti3" .ti3)
  if [ ! -f "$out/peer/$name.icc" ]; then
    cp "$ti3" "$out/peer/$name.ti3"
    (cd "$out/peer" && colprof -qm -D "$name" "$name" >/dev/null)
  fi
  "$build/zezivo" make-profile "$ti3" -o "$out/ours/$name.icc" >"$out/ours/$name.txt"
  "$build/bench/colour_reach" "$out/ours/$name.icc" "$out/peer/$name.icc" "$ti3"
  grep -A1 '^Smoothness' "$out/ours/$name.txt"
  echo
done
