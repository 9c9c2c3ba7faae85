#!/usr/bin/env bash
# The two Debian packages as an operator gets them: built by CPack from this build, their control
# fields and contents read with dpkg-deb, checked by lintian, the server package unpacked into a
# throw-away root, its systemd unit checked by systemd-analyze verify and security, its postinst run
# there for a first install and for upgrades (systemctl and friends replaced by recorders), and the
# unpacked server started with the packaged settings (on loopback and a temporary database) and
# stopped with SIGTERM.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill -9 "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
client=$(ls "$work"/out/durak_*.deb) || fail "no durak package"
server=$(ls "$work"/out/durak-server_*.deb) || fail "no durak-server package"

# Control fields.
[ "$(dpkg-deb -f "$client" Package)" = durak ] || fail "client package name"
[ "$(dpkg-deb -f "$server" Package)" = durak-server ] || fail "server package name"
for deb in "$client" "$server"; do
  dpkg-deb -f "$deb" Description | grep -q "Бито!" || fail "$(basename "$deb"): the title is not in the description"
  dpkg-deb -f "$deb" Depends | grep -q "libc6" || fail "$(basename "$deb"): no shared-library dependencies"
done
dpkg-deb -f "$server" Depends | grep -q "libpq5" || fail "the server does not depend on libpq5"
dpkg-deb -f "$client" Depends | grep -q "libsdl2" || fail "the client does not depend on SDL2"

# Contents.
dpkg-deb -c "$client" > "$work/client.list"
dpkg-deb -c "$server" > "$work/server.list"
for path in ./usr/games/durak ./usr/share/applications/durak.desktop ./usr/share/icons/hicolor/scalable/apps/durak.svg \
            ./usr/share/man/man6/durak.6.gz ./usr/share/doc/durak/copyright ./usr/share/doc/durak/changelog.gz; do
  grep -q " $path\$" "$work/client.list" || fail "the client package lacks $path"
done
for path in ./usr/bin/durak-server ./usr/lib/systemd/system/durak-server.service ./etc/durak-server/server.json \
            ./usr/share/doc/durak-server/operations.md ./usr/share/man/man8/durak-server.8.gz \
            ./usr/share/doc/durak-server/copyright ./usr/share/doc/durak-server/changelog.gz; do
  grep -q " $path\$" "$work/server.list" || fail "the server package lacks $path"
done
if grep -q "keys.env" "$work/server.list"; then fail "the package ships a keys file: postinst makes it, per machine"; fi
dpkg-deb -e "$server" "$work/control"
grep -qx "/etc/durak-server/server.json" "$work/control/conffiles" || fail "server.json is not a conffile"
for script in postinst prerm postrm; do
  [ -x "$work/control/$script" ] || fail "no executable $script"
  sh -n "$work/control/$script" || fail "$script is not valid sh"
done
grep -q "useradd --system" "$work/control/postinst" || fail "postinst makes no system user"

# lintian reports no error on either package (its warnings and notes are left to a human).
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$client" "$server" >"$work/lintian.log" 2>&1 || true
  if grep -q "^E: " "$work/lintian.log"; then cat "$work/lintian.log"; fail "lintian reports errors"; fi
else
  echo "package test: lintian is not installed; the packages were not linted"
fi

# The unpacked server package in a throw-away root.
root="$work/root"
dpkg-deb -x "$server" "$root"
dpkg-deb -x "$client" "$root"
unit="$root/usr/lib/systemd/system/durak-server.service"
grep -qx "User=durak-server" "$unit" || fail "the unit does not run as durak-server"
grep -qx "EnvironmentFile=-/etc/durak-server/keys.env" "$unit" || fail "the unit reads no keys file"
grep -qx "StateDirectory=durak-server" "$unit" || fail "the unit has no state directory"
grep -q "^ExecStart=/usr/bin/durak-server --config /etc/durak-server/server.json$" "$unit" || fail "ExecStart"
if command -v systemd-analyze >/dev/null; then
  # verify looks for ExecStart's program on this machine, so the copy names the unpacked one.
  mkdir -p "$work/units"
  sed "s|/usr/bin/durak-server|$root/usr/bin/durak-server|" "$unit" > "$work/units/durak-server.service"
  systemd-analyze verify "$work/units/durak-server.service" >"$work/verify.log" 2>&1 ||
    { cat "$work/verify.log"; fail "systemd-analyze verify failed"; }
  if grep -q "durak-server.service" "$work/verify.log"; then cat "$work/verify.log"; fail "the unit has warnings"; fi
else
  echo "package test: systemd-analyze is not installed; the unit's syntax was not verified"
fi
if command -v systemd-analyze >/dev/null; then
  systemd-analyze security --offline=yes "$work/units/durak-server.service" >"$work/security.log" 2>&1 ||
    { cat "$work/security.log"; fail "systemd-analyze security failed"; }
  score=$(grep -o "Overall exposure level for durak-server.service: .*" "$work/security.log")
  echo "package test: $score"
  [[ "$score" =~ :\ [0-9.]+\ (SAFE|OK) ]] || { cat "$work/security.log"; fail "the unit's hardening is below OK"; }
fi

# postinst in the unpacked root (DPKG_ROOT), with the commands that would reach beyond it replaced by
# recorders: a first install makes the keys file root's alone and enables and starts the service; an
# upgrade restarts it only if it runs, and enables nothing, so an administrator's disable stays.
fake="$work/fake-bin"
mkdir -p "$fake" "$root/etc/durak-server" "$root/run/systemd/system"
for tool in systemctl deb-systemd-helper deb-systemd-invoke useradd chown install; do
  printf '#!/bin/sh\necho "%s $*" >> "%s"\n' "$tool" "$work/calls.log" > "$fake/$tool"
  chmod +x "$fake/$tool"
done
printf '#!/bin/sh\nexit 2\n' > "$fake/getent"; chmod +x "$fake/getent"
run_postinst() {  # arguments as dpkg gives them
  : > "$work/calls.log"
  PATH="$fake:$PATH" DPKG_ROOT="$root" sh "$work/control/postinst" "$@" || fail "postinst $* failed"
}
run_postinst configure
keys="$root/etc/durak-server/keys.env"
[ "$(stat -c %a "$keys")" = 600 ] || fail "keys.env is not mode 0600"
grep -q "chown root:root $keys" "$work/calls.log" || fail "keys.env is not given to root"
grep -q "deb-systemd-helper enable durak-server.service" "$work/calls.log" || fail "a first install does not enable the service"
grep -q "deb-systemd-invoke start durak-server.service" "$work/calls.log" || fail "a first install does not start the service"
grep -q "useradd --system" "$work/calls.log" || fail "a first install makes no user"
echo "DURAK_GAME_KEY=Operators" > "$keys"
run_postinst configure 1.0.0
grep -q "DURAK_GAME_KEY=Operators" "$keys" || fail "an upgrade replaced the operator's keys"
if grep -qE "enable|deb-systemd-invoke start" "$work/calls.log"; then cat "$work/calls.log"; fail "an upgrade enables or starts the service"; fi
grep -q "deb-systemd-invoke try-restart durak-server.service" "$work/calls.log" || fail "an upgrade does not restart a running service"
grep -q "UMask=0077" "$unit" || fail "the unit does not keep its files to itself"
grep -q "RestartPreventExitStatus=2" "$unit" || fail "a refused configuration would be restarted over and over"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/durak.desktop" || fail "the desktop entry is not valid"
fi
grep -qx "Name=Бито!" "$root/usr/share/applications/durak.desktop" || fail "the desktop entry's name"
grep -qx "Exec=durak" "$root/usr/share/applications/durak.desktop" || fail "the desktop entry's command"
for program in usr/games/durak usr/bin/durak-server; do
  if ldd "$root/$program" | grep -q "not found"; then ldd "$root/$program"; fail "$program misses a library"; fi
  # Built as Debian builds its packages: relocations resolved at start, fortified libc calls.
  # Read whole first: grep -q would stop reading, and pipefail would count the pipe's break.
  readelf -d "$root/$program" > "$work/dynamic"
  nm -D "$root/$program" > "$work/symbols"
  grep -q "BIND_NOW" "$work/dynamic" || fail "$program is not linked with -z now"
  grep -q "_chk@" "$work/symbols" || fail "$program calls no fortified libc function"
done

# The packaged settings start the server; only the addresses and the database move to the test's.
mkfifo "$work/server.out"
"$root/usr/bin/durak-server" --config "$root/etc/durak-server/server.json" --game 127.0.0.1:0 \
  --entry 127.0.0.1:0 --db "$work/accounts.sqlite3" >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
# The listening line, or nothing once the server exits or 10 s pass.
exec 3<"$work/server.out"
line=""
read -r -t 10 line <&3 || true
[[ "$line" =~ ^listening\ entry=127\.0\.0\.1:[0-9]+\ game=127\.0\.0\.1:[0-9]+$ ]] ||
  { cat "$work/server.log"; fail "the server did not listen (its first line: '$line')"; }
kill -TERM "$server_pid"
status=0
wait "$server_pid" || status=$?
server_pid=""
exec 3<&-
[ "$status" -eq 0 ] || { cat "$work/server.log"; fail "the server exited with $status on SIGTERM"; }
[ -s "$work/accounts.sqlite3" ] || fail "the server made no database"
echo "package test: $(basename "$client") and $(basename "$server") are complete"
