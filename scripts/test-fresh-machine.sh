#!/bin/sh
# Checks that the quick start works on a plain Debian 12 (bookworm) base system: builds a
# minbase chroot with debootstrap (or reuses DIR), copies the committed tree into it and runs
# the README's two quick-start commands there, exactly as the README writes them, as a new
# user of the project would. It installs nothing itself: the commands must install what they
# need (make, compilers and all) on their own.
# Usage (as root): scripts/test-fresh-machine.sh [DIR]
# Without DIR a new base system is made in a temporary folder and removed afterwards; a DIR
# that already holds one is reused, with whatever earlier runs installed in it.
set -eu
made=""
if [ $# -ge 1 ]; then
  root=$1
else
  root=$(mktemp -d /var/tmp/zezivo-bookworm.XXXXXX)
  made=$root
  # It becomes "/" of the base system: the users that cupsd and the tests run as must be
  # able to enter it (mktemp makes it private).
  chmod 755 "$root"
fi
here=$(cd "$(dirname "$0")/.." && pwd)
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
mirror=${mirror:-http://deb.debian.org/debian}

if [ ! -x "$root/bin/sh" ]; then
  debootstrap --variant=minbase bookworm "$root" "$mirror"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
mounted=""
cleanup() {
  for m in $mounted; do umount "$m" 2>/dev/null || true; done
  # Only a folder this run made, and only once nothing is mounted in it any more.
  if [ -n "$made" ] && ! grep -q " $made/" /proc/mounts; then rm -rf "$made"; fi
}
trap cleanup EXIT
for m in proc dev dev/pts; do
  mkdir -p "$root/$m"
  case $m in
    proc) mount -t proc proc "$root/proc" ;;
    *) mount --bind "/$m" "$root/$m" ;;
  esac
  mounted="$root/$m $mounted"
done

rm -rf "$root/root/project"
mkdir -p "$root/root/project"
git -C "$here" archive HEAD | tar -x -C "$root/root/project"
# The quick start's commands, taken from the README's first sh block.
commands=$(awk '/^## Quick start/ { q = 1 } q && /^```sh/ { b = 1; next } b && /^```/ { exit }
  b { sub(/[ \t]*#.*$/, ""); if ($0 != "") print }' "$here/README.md")
[ -n "$commands" ] || { echo "test-fresh-machine: no quick start in README.md" >&2; exit 1; }
echo "test-fresh-machine: running in $root:" >&2
echo "$commands" | sed 's/^/  /' >&2
chroot "$root" /bin/sh -c "cd /root/project && set -e && $(echo "$commands" | paste -sd';' -)"
