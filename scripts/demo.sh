#!/bin/sh
# The main job of the quick start: the built-in test picture printed to a printer file on the
# module's embedded default settings, through the demo profile made from the FOGRA39 measurement
# data, then the file verified and its dots rendered for viewing.
# The settings live in a folder of the demo's own so that stored settings never change it.
set -eu
build=${1:-build}
out=${2:-out}
measurements=/usr/share/color/icc/FOGRA39L.ti3
case $build in
  /*) ;;
  *) build="$(pwd)/$build" ;;
esac
profile="$build/profiles/FOGRA39L.icc"
mkdir -p "$out/demo-home" "$build/profiles"
export QUILLMONT_HOME="$(cd "$out" && pwd)/demo-home"
# The profile is made once and kept with the build, and made again when the measurements or the
# host that makes it are newer.
if [ ! -f "$profile" ] || [ "$measurements" -nt "$profile" ] || [ "$build/zezivo" -nt "$profile" ]; then
  "$build/zezivo" make-profile "$measurements" -o "$profile" >/dev/null
fi
"$build/zezivo" print -o "$out/demo.prn" --profile "$profile"
"$build/zezivo" inspect "$out/demo.prn" --png "$out/demo.png"
echo "demo: printer file $out/demo.prn, picture of its dots $out/demo.png (profile $profile)"
