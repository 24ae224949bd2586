#!/usr/bin/env bash
# Runs the window-race tests (the cases whose names begin with Races, in
# each given test program) as several processes side by side, each
# repeating them, so that interleavings a single run seldom meets come up;
# meant for a sanitizer build, where a use after free shows at once. Fails
# when any process does, and prints the end of that process's output (the
# sanitizer's report).
# Usage: race-stress.sh PROCESSES REPEATS PROGRAM...
set -u
processes=$1 repeats=$2
shift 2
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
failed=0 runs=0
for program in "$@"; do
	name=$(basename "$program")
	pids=()
	for ((i = 1; i <= processes; i++)); do
		"$program" --gtest_filter='Races*' --gtest_repeat="$repeats" \
			>"$logs/$name.$i" 2>&1 &
		pids+=($!)
	done
	for ((i = 1; i <= processes; i++)); do
		runs=$((runs + 1))
		if ! wait "${pids[i - 1]}"; then
			failed=$((failed + 1))
			echo "---- $name, process $i of $processes failed:"
			grep -m 20 -E 'ERROR: |SUMMARY: |FAILED|Failure' "$logs/$name.$i"
			echo "---- its last lines:"
			tail -n 40 "$logs/$name.$i"
		elif ! grep -q '^\[ RUN      \] Races' "$logs/$name.$i"; then
			# A filter that matches nothing would pass without testing.
			failed=$((failed + 1))
			echo "---- $name has no Races cases"
		fi
	done
done
echo "race stress: $runs processes of $repeats repeats, $failed failed"
[ "$failed" -eq 0 ]
