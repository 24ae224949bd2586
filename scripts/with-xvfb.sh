#!/usr/bin/env bash
# Runs a command with DISPLAY naming an X server of its own (Xvfb, 1024x768,
# 24 bits), which the script ends afterwards; the command's status is its own.
#   scripts/with-xvfb.sh COMMAND [ARGUMENT...]
# The server picks a free display number itself (-displayfd): runs side by side
# never share one, as those of xvfb-run -a do when they start together (both
# take the first number without a lock file, and the second one's clients
# reach the first one's server: keys and clipboards of two test runs mixed).
set -euo pipefail
dir=$(mktemp -d /tmp/vanto-xvfb-XXXXXX)
server=""
cleanup() {
	if [ -n "$server" ]; then
		kill "$server" 2>/dev/null || true
		wait "$server" 2>/dev/null || true
	fi
	rm -rf "$dir"
}
trap cleanup EXIT
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
# The number comes once the server listens; end of file if it does not start.
number=""
read -r number <"$dir/display" || true
if [ -z "$number" ]; then
	echo "with-xvfb: Xvfb did not start:" >&2
	cat "$dir/log" >&2
	exit 1
fi
status=0
DISPLAY=":$number" "$@" || status=$?
exit $status
