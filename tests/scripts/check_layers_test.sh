#!/bin/sh
# The layer check on a small copy of the tree: clean it passes; with one include against the
# layer order injected (one case at a time) it fails and names the file and the rule.
# Usage: check_layers_test.sh PROJECT_ROOT
set -eu
root=$1
check="$root/scripts/check-layers.py"
python=${PYTHON:-python3}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fresh_copy() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree/platform"
  cp -R "$root/platform/core" "$scratch/tree/platform/"
  cp -R "$root/raster" "$root/screen" "$root/engine" "$scratch/tree/"
}

# Adds a line at the top of a file of the copy.
inject() {
  printf '%s\n' "$2" | cat - "$scratch/tree/$1" >"$scratch/injected"
  mv "$scratch/injected" "$scratch/tree/$1"
}

fresh_copy
if ! "$python" "$check" "$scratch/tree" >"$scratch/out" 2>&1; then
  echo "FAIL: the clean copy does not pass:"; cat "$scratch/out"; failures=$((failures + 1))
fi

# file | line injected at its top | the report's line about it
while IFS='|' read -r file line expected; do
  fresh_copy
  if [ "$file" = "newunit/extra.h" ]; then
    mkdir -p "$scratch/tree/newunit"; : >"$scratch/tree/$file"
  fi
  inject "$file" "$line"
  if "$python" "$check" "$scratch/tree" >"$scratch/out" 2>&1; then
    echo "FAIL: $file with $line passes the check"; failures=$((failures + 1))
  elif ! grep -qxF "$expected" "$scratch/out"; then
    echo "FAIL: $file with $line: expected \"$expected\", got:"
    cat "$scratch/out"; failures=$((failures + 1))
  fi
done <<'CASES'
screen/screening.h|#include "engine/packing.h"|screen/screening.h:1: includes "engine/packing.h": screen may not include engine (it sits above screen)
screen/screening.cpp|#include "../engine/packing.h"|screen/screening.cpp:1: includes "../engine/packing.h": screen may not include engine (it sits above screen)
engine/packing.cpp|#include "plugin/module.h"|engine/packing.cpp:1: includes "plugin/module.h": engine may not include plugin (it sits above engine)
raster/printer_declarations.h|#include "host/tools/colour_units.h"|raster/printer_declarations.h:1: includes "host/tools/colour_units.h": raster may not include host/tools (it sits above raster)
platform/core/errors.cpp|#include "screen/screening.h"|platform/core/errors.cpp:1: includes "screen/screening.h": platform/core may not include screen (it sits above platform/core)
engine/ri2_130.cpp|#include "color/ulut.h"|engine/ri2_130.cpp:1: includes "color/ulut.h": engine may not include color (it is not below engine)
screen/screening.cpp|#include <QWidget>|screen/screening.cpp:1: includes <QWidget>: only platform/ui/qt uses Qt
engine/ri2_130.cpp|#include "tests/support/temp_dir.h"|engine/ri2_130.cpp:1: includes "tests/support/temp_dir.h": engine may not include tests (it is not below engine)
newunit/extra.h|#include "raster/printer_declarations.h"|newunit/extra.h: no layer for this folder (add it to the table in scripts/check-layers.py)
CASES

if ! "$python" "$check" "$root" >"$scratch/out" 2>&1; then
  echo "FAIL: the project tree does not pass:"; cat "$scratch/out"; failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
