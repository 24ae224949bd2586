#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz) with clang and libFuzzer in build-fuzz/
# and runs each of them on its committed corpus (tests/fuzz/corpus/TARGET).
#   scripts/fuzz.sh                 a fixed number of inputs each, as ./test does;
#                                   what they find is thrown away
#   scripts/fuzz.sh --time SECONDS  that long each (add TARGET... for only those),
#                                   keeping new inputs in build-fuzz/corpus/TARGET
# A crash leaves its input in build-fuzz/artifacts/ and fails the script;
# replay it with build-fuzz/fuzz/fuzz_TARGET FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
vanto_install_missing

seconds=""
targets=()
while [ $# -gt 0 ]; do
	case "$1" in
		--time) seconds="$2"; shift 2 ;;
		*) targets+=("$1"); shift ;;
	esac
done
[ ${#targets[@]} -eq 0 ] && targets=(message resources attributes)

# The fixed run draws from random stream number 1, so that it repeats.
stream=1
stream_option="-s""eed=$stream"

# Inputs for the fixed run: the slower targets write a file per input.
declare -A runs=([message]=20000 [resources]=2000 [attributes]=4000)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DVANTO_FUZZ=ON -DVANTO_TESTS=OFF -DVANTO_WERROR=ON >/dev/null
cmake --build build-fuzz -j"$(vanto_jobs)" --target "${targets[@]/#/fuzz_}" >/dev/null

mkdir -p build-fuzz/artifacts
status=0
for target in "${targets[@]}"; do
	if [ -n "$seconds" ]; then
		found=build-fuzz/corpus/$target
		mkdir -p "$found"
		limit=(-max_total_time="$seconds")
	else
		found=$(mktemp -d)
		limit=(-runs="${runs[$target]}" "$stream_option")
	fi
	log=build-fuzz/fuzz-$target.log
	if build-fuzz/fuzz/fuzz_"$target" "${limit[@]}" -artifact_prefix=build-fuzz/artifacts/"$target"- \
		"$found" tests/fuzz/corpus/"$target" >"$log" 2>&1; then
		echo "fuzz_$target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log")"
	else
		echo "fuzz_$target FAILED (log: $log):"
		grep -A30 -m1 'ERROR\|runtime error\|deadly signal' "$log" || tail -30 "$log"
		status=1
	fi
	[ -n "$seconds" ] || rm -rf "$found"
done
exit $status
