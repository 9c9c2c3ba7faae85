#!/usr/bin/env bash
# The two Debian packages as an operator gets them: built by CPack from this build, their control
# fields and contents read with dpkg-deb, the server package unpacked into a throw-away root, its
# systemd unit checked by systemd-analyze verify, and the unpacked server started with the
# packaged settings (on loopback and a temporary database) and stopped with SIGTERM.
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
for path in ./usr/bin/durak ./usr/share/applications/durak.desktop ./usr/share/icons/hicolor/scalable/apps/durak.svg; do
  grep -q " $path\$" "$work/client.list" || fail "the client package lacks $path"
done
for path in ./usr/bin/durak-server ./usr/lib/systemd/system/durak-server.service ./etc/durak-server/server.json \
            ./usr/share/doc/durak-server/operations.md; do
  grep -q " $path\$" "$work/server.list" || fail "the server package lacks $path"
done
if grep -q "keys.env" "$work/server.list"; then fail "the package ships a keys file: postinst makes it, per machine"; fi
dpkg-deb -e "$server" "$work/control"
grep -qx "/etc/durak-server/server.json" "$work/control/conffiles" || fail "server.json is not a conffile"
for script in postinst prerm postrm; do
  [ -x "$work/control/$script" ] || fail "no executable $script"
  sh -n "$work/control/$script" || fail "$script is not valid sh"
done
grep -q "chmod 0600 /etc/durak-server/keys.env" "$work/control/postinst" || fail "postinst does not close the keys file"
grep -q "useradd --system" "$work/control/postinst" || fail "postinst makes no system user"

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
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/durak.desktop" || fail "the desktop entry is not valid"
fi
grep -qx "Name=Бито!" "$root/usr/share/applications/durak.desktop" || fail "the desktop entry's name"
grep -qx "Exec=durak" "$root/usr/share/applications/durak.desktop" || fail "the desktop entry's command"
for program in durak durak-server; do
  if ldd "$root/usr/bin/$program" | grep -q "not found"; then ldd "$root/usr/bin/$program"; fail "$program misses a library"; fi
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
