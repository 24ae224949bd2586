#!/usr/bin/env bash
# Start-up and resident memory of the real Vanto on X against a Wayland
# compositor, in one run: an X server of its own (Xvfb), weston nested on it
# (X11 back end), Vanto once on each. Start-up: from the start to the main
# window's first frame on the screen (its blue banner in the X server's
# image); memory: VmRSS once the windows are drawn. Runs each ROUNDS times
# (default 3) and prints every figure.
# Usage: bench/desktop-memory.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-3}
vanto=$(realpath "$build/Vanto")
work=$(mktemp -d)
pids=()
cleanup() {
	for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
	rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
until [ -s "$work/displayfd" ]; do sleep 0.05; done
export DISPLAY=":$(head -1 "$work/displayfd")"
mkdir -m 700 "$work/runtime"
printf '[core]\nidle-time=0\n[shell]\npanel-position=none\n' >"$work/weston.ini"
XDG_RUNTIME_DIR="$work/runtime" weston --config="$work/weston.ini" --backend=x11-backend.so \
	--use-pixman --socket=vanto-bench --width=1100 --height=850 >"$work/weston.log" 2>&1 &
weston_pid=$!
pids+=($weston_pid)
until [ -S "$work/runtime/vanto-bench" ]; do sleep 0.05; done
until xwininfo -root -children 2>/dev/null | grep -q '1100x850'; do sleep 0.05; done

# Whether the screen shows the banner's blue (#0115d3) anywhere.
banner_shown() {
	local count
	count=$(import -window root -depth 8 rgb:- 2>/dev/null | od -An -v -tx1 -w3 | grep -c ' 01 15 d3' || true)
	[ "${count:-0}" -gt 1000 ]
}

measure() {   # label, then the environment Vanto runs with
	local label=$1; shift
	local start end pid rss
	start=$(date +%s%N)
	env "$@" "$vanto" >"$work/vanto.out" 2>&1 &
	pid=$!
	until banner_shown; do sleep 0.02; done
	end=$(date +%s%N)
	sleep 1   # the about window drawn too
	rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
	kill "$pid"
	wait "$pid" 2>/dev/null || true
	# The X session's screen is cleared by the next start: wait for it.
	sleep 0.5
	printf '%-8s start-up %5d ms  resident %6d kB\n' "$label" $(((end - start) / 1000000)) "$rss"
}

for ((i = 0; i < rounds; i++)); do
	# On X Vanto's window lies over weston's.
	measure X KIT_DISPLAY=desktop
	measure Wayland KIT_DISPLAY=desktop SDL_VIDEODRIVER=wayland DISPLAY= \
		WAYLAND_DISPLAY=vanto-bench XDG_RUNTIME_DIR="$work/runtime"
done
