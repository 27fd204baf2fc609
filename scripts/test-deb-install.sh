#!/bin/sh
# Checks the Debian package on a plain Debian 12 (bookworm) base system: builds a minbase
# chroot with debootstrap (or reuses DIR), installs the package made by `make deb` with apt
# (which brings CUPS and its filters), starts the chroot's CUPS scheduler, sets a queue up with
# `zezivo cups-setup` and prints the CUPS test page with lp. A small capture backend stands in
# for the printer and keeps the job's bytes, which `zezivo inspect` then checks.
# Usage (as root): scripts/test-deb-install.sh [PACKAGE.deb] [DIR]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
deb=${1:-$(ls "$here"/build-deb/zezivo_*.deb | head -n 1)}
root=${2:-/var/tmp/zezivo-deb-bookworm}
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
mirror=${mirror:-http://deb.debian.org/debian}

if [ ! -x "$root/bin/sh" ]; then
  debootstrap --variant=minbase bookworm "$root" "$mirror"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
mounted=""
cleanup() {
  if [ -f "$root/run/zz-cupsd.pid" ]; then
    pid=$(cat "$root/run/zz-cupsd.pid")
    kill "$pid" 2>/dev/null || true
    # The scheduler must be gone before its /dev can be unmounted.
    for i in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    rm -f "$root/run/zz-cupsd.pid"
  fi
  for m in $mounted; do umount "$m" 2>/dev/null || true; done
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

cp "$deb" "$root/root/zezivo.deb"
chroot "$root" /bin/sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends --reinstall /root/zezivo.deb >/dev/null'

# The scheduler of the chroot, on its socket only (the machine's own port 631 stays free).
sed -i -e 's|^Listen localhost:631|#&|' -e 's|^Port 631|#&|' "$root/etc/cups/cupsd.conf"
mkdir -p "$root/run/cups"
cat > "$root/usr/lib/cups/backend/capture" <<'EOF'
#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Capture"'; exit 0; fi
out="${DEVICE_URI#capture:}"
if [ -n "$6" ]; then cat "$6" > "$out.part" || exit 1; else cat > "$out.part" || exit 1; fi
mv "$out.part" "$out"
EOF
chmod 755 "$root/usr/lib/cups/backend/capture"
mkdir -p "$root/var/spool/zz-capture"
chroot "$root" chown lp:lp /var/spool/zz-capture
chroot "$root" /bin/sh -c 'cupsd -f >/dev/null 2>&1 & echo $! > /run/zz-cupsd.pid'
for i in $(seq 1 50); do [ -S "$root/run/cups/cups.sock" ] && break; sleep 0.2; done

chroot "$root" /bin/sh -c '
  set -eu
  export CUPS_SERVER=/run/cups/cups.sock
  rm -f /var/spool/zz-capture/ri2.prn
  zezivo cups-setup --queue RI2-130 --device capture:/var/spool/zz-capture/ri2.prn
  lp -d RI2-130 -o media=A4 -o ZZPrintMode=DRAFT /usr/share/cups/data/default-testpage.pdf
  for i in $(seq 1 300); do [ -f /var/spool/zz-capture/ri2.prn ] && break; sleep 0.2; done
  lpstat -W completed -o RI2-130
  zezivo inspect /var/spool/zz-capture/ri2.prn
  zezivo cups-setup --remove RI2-130
  # The packaged PPD is a driver of the scheduler: a queue added with lpadmin -m prints too,
  # its settings in the default folder, which the filter makes.
  lpinfo -m | grep "^lsb/usr/zezivo/ri2-130.ppd "
  rm -rf /var/lib/zezivo/queues/byhand /var/spool/zz-capture/byhand.prn
  lpadmin -p byhand -E -v capture:/var/spool/zz-capture/byhand.prn -m lsb/usr/zezivo/ri2-130.ppd
  lp -d byhand -o PageSize=Custom.60x40mm /usr/share/cups/data/default-testpage.pdf
  for i in $(seq 1 300); do [ -f /var/spool/zz-capture/byhand.prn ] && break; sleep 0.2; done
  zezivo inspect /var/spool/zz-capture/byhand.prn
  ls -ld /var/lib/zezivo/queues/byhand
  lpadmin -x byhand'
echo "test-deb-install: the package installs on a plain Debian 12 and lp prints through it"
