#!/usr/bin/env bash
# Starts Vanto on the desktop display and quits it, round after round, and
# counts how each run ended: status 0, another status, a signal, a hang (its
# window gone, the process still there after 20 s), or a quit not taken
# (the window still shown after 20 s of Alt+Q: the keys never reached it).
# A run killed after 20 s leaves its threads' stacks in quit-hang-N.txt and
# the window that had the focus in quit-focus-N.txt; a failed run leaves its
# output in quit-stdout-N.txt and quit-stderr-N.txt, in the current folder.
# Run under an X server (xvfb-run -a ... scripts/quit-rounds.sh).
# Usage: quit-rounds.sh VANTO ROUNDS [BIGDIR]
# Each round quits with Alt+Q on the main window, 0-0.4 s after it shows;
# when BIGDIR is given, every other round starts the left pane there, so
# that the quit comes while that listing runs.
set -u
vanto=$1 rounds=$2 big=${3:-}
ok=0 failed=0 signalled=0 hung=0 untaken=0
for ((i = 1; i <= rounds; i++)); do
	args=()
	if [ -n "$big" ] && ((i % 2 == 0)); then args=("$big"); fi
	KIT_DISPLAY=desktop "$vanto" "${args[@]}" >quit-stdout.txt 2>quit-stderr.txt &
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
		shown=$(xdotool search --onlyvisible --pid "$pid" --name '^Vanto$' 2>/dev/null | head -1)
		xdotool getwindowfocus getwindowname >"quit-focus-$i.txt" 2>&1
		if command -v gdb >/dev/null; then
			gdb -p "$pid" -batch -ex "thread apply all bt" >"quit-hang-$i.txt" 2>&1
		fi
		cp quit-stderr.txt "quit-stderr-$i.txt"; cp quit-stdout.txt "quit-stdout-$i.txt"
		kill -KILL "$pid"; wait "$pid" 2>/dev/null
		if [ -n "$shown" ]; then
			untaken=$((untaken + 1)); echo "round $i: quit not taken (focus: $(cat "quit-focus-$i.txt"))"
		else
			hung=$((hung + 1)); echo "round $i: hang"
		fi
		continue
	fi
	wait "$pid"; status=$?
	if [ "$status" -eq 0 ]; then ok=$((ok + 1))
	elif [ "$status" -gt 128 ]; then signalled=$((signalled + 1)); echo "round $i: signal $((status - 128))"
	else failed=$((failed + 1)); echo "round $i: status $status"
	fi
	if [ "$status" -ne 0 ]; then
		cp quit-stderr.txt "quit-stderr-$i.txt"; cp quit-stdout.txt "quit-stdout-$i.txt"
	fi
done
rm -f quit-stderr.txt quit-stdout.txt
echo "rounds $rounds: status 0: $ok, other status: $failed, signal: $signalled, hang: $hung, quit not taken: $untaken"
