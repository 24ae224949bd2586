#!/usr/bin/env bash
# Vanto on a private session bus with the accessibility bus launched, driven
# through AT-SPI by vanto_atspi.py. Usage: atspi-test.sh VANTO. Exits 77
# (skipped) when the AT-SPI bus launcher or the Python bindings are missing
# (scripts/deps.sh installs them).
set -euo pipefail
vanto=$1
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher
if [ ! -x "$launcher" ] || ! command -v dbus-run-session >/dev/null \
	|| ! /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null; then
	echo "skipped: at-spi2-core, dbus or python3-gi with Atspi missing (scripts/deps.sh)"
	exit 77
fi

fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
mkdir "$fixture/src" "$fixture/dst"
printf 'alpha\n' >"$fixture/src/alpha.txt"
head -c 70000 /dev/urandom >"$fixture/src/beta.bin"
printf '' >"$fixture/src/empty"
mkdir "$fixture/src/sub"
printf 'deep\n' >"$fixture/src/sub/inner.txt"

# Inside the private session: the accessibility bus, Vanto on the headless
# display, the client; Vanto and the bus go when the client is done.
export VANTO=$vanto FIXTURE=$fixture HERE=$here LAUNCHER=$launcher
exec dbus-run-session -- bash -c '
	set -u
	"$LAUNCHER" --launch-immediately >/dev/null 2>&1 &
	bus=$!
	/usr/bin/python3 "$HERE/vanto_atspi.py" --ready || exit 1
	env -u DISPLAY -u WAYLAND_DISPLAY KIT_DISPLAY=headless timeout 90 "$VANTO" \
		>"$FIXTURE/vanto.log" 2>&1 &
	app=$!
	/usr/bin/python3 "$HERE/vanto_atspi.py" "$FIXTURE"
	status=$?
	[ $status -eq 0 ] || kill "$app" 2>/dev/null
	# Quit through the bus: Vanto ends by itself, with status 0 (and what
	# a sanitizer has to say about its end).
	wait "$app"
	exited=$?
	kill "$bus" 2>/dev/null
	if [ $status -eq 0 ] && [ $exited -ne 0 ]; then
		echo "Vanto ended with status $exited"
		status=1
	fi
	if [ $status -ne 0 ]; then
		echo "--- Vanto'"'"'s output:"; tail -40 "$FIXTURE/vanto.log"
	fi
	exit $status
' 2> >(grep -v "Failed to set fd limit" >&2)
