#!/usr/bin/env bash
# Starts Vanto on the desktop display and quits it, round after round, and
# counts how each run ended: status 0, another status, a signal, or a hang
# (killed after 20 s; the threads' stacks in quit-hang-N.txt, a failed
# run's standard error in quit-stderr-N.txt, both in the current folder).
# Run under an X server (xvfb-run -a ... scripts/quit-rounds.sh).
# Usage: quit-rounds.sh VANTO ROUNDS [BIGDIR]
# Each round quits with Alt+Q on the main window, 0-0.4 s after it shows;
# when BIGDIR is given, every other round starts the left pane there, so
# that the quit comes while that listing runs.
set -u
vanto=$1 rounds=$2 big=${3:-}
ok=0 failed=0 signalled=0 hung=0
for ((i = 1; i <= rounds; i++)); do
	args=()
	if [ -n "$big" ] && ((i % 2 == 0)); then args=("$big"); fi
	KIT_DISPLAY=desktop "$vanto" "${args[@]}" >/dev/null 2>quit-stderr.txt &
	pid=$!
	win=""
	for _ in $(seq 100); do
		win=$(xdotool search --onlyvisible --pid "$pid" --name '^Vanto$' 2>/dev/null | head -1)
		[ -n "$win" ] && break
		sleep 0.05
	done
	if [ -n "$win" ]; then
		sleep 0.$((RANDOM % 5))
		xdotool windowfocus "$win" key --clearmodifiers alt+q 2>/dev/null
	fi
	# Alt+Q again every 2 s while the main window still shows: a key sent
	# before the window took input is lost; a hang is a process that stays
	# after its window went.
	for t in $(seq 200); do
		if ! kill -0 "$pid" 2>/dev/null; then break; fi
		if [ -n "$win" ] && ((t % 20 == 0)) \
			&& xdotool search --onlyvisible --pid "$pid" --name '^Vanto$' >/dev/null 2>&1; then
			xdotool windowfocus "$win" key --clearmodifiers alt+q 2>/dev/null
		fi
		sleep 0.1
	done
	if kill -0 "$pid" 2>/dev/null; then
		if command -v gdb >/dev/null; then
			gdb -p "$pid" -batch -ex "thread apply all bt" >"quit-hang-$i.txt" 2>&1
			cp quit-stderr.txt "quit-stderr-$i.txt"
		fi
		kill -KILL "$pid"; wait "$pid" 2>/dev/null
		hung=$((hung + 1)); echo "round $i: hang"
		continue
	fi
	wait "$pid"; status=$?
	if [ "$status" -eq 0 ]; then ok=$((ok + 1))
	elif [ "$status" -gt 128 ]; then signalled=$((signalled + 1)); echo "round $i: signal $((status - 128))"
	else failed=$((failed + 1)); echo "round $i: status $status"
	fi
	[ "$status" -ne 0 ] && cp quit-stderr.txt "quit-stderr-$i.txt"
done
rm -f quit-stderr.txt
echo "rounds $rounds: status 0: $ok, other status: $failed, signal: $signalled, hang: $hung"
