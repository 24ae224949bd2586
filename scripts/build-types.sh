#!/usr/bin/env bash
# Builds Vanto in CMake build types, each in a folder of its own, so that
# every type is known to compile without a warning, with the tests or not.
#   scripts/build-types.sh [--plain | --tests] [TYPE...]
# --plain  as a packager builds it (-DVANTO_TESTS=OFF, warnings shown, not
#          errors), the default target, in build-type-TYPE: fails on any
#          warning, and if anything of the tests' is built (test support).
# --tests  with the tests and warnings as errors, in build-type-TYPE-tests.
# Neither: both. TYPE: Release, Debug, RelWithDebInfo, MinSizeRel (all when
# none is named). ./test runs the few that warn differently from its own
# build; this script without arguments runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
vanto_install_missing

plain=1 tests=1
types=()
for arg in "$@"; do
	case "$arg" in
		--plain) tests=0 ;;
		--tests) plain=0 ;;
		--werror) ;;   # always, for the builds with the tests
		Release | Debug | RelWithDebInfo | MinSizeRel) types+=("$arg") ;;
		*) echo "unknown build type or option: $arg" >&2; exit 2 ;;
	esac
done
[ ${#types[@]} -gt 0 ] || types=(Release Debug RelWithDebInfo MinSizeRel)

status=0
for type in "${types[@]}"; do
	if [ $plain = 1 ]; then
		dir="build-type-$type"
		echo "== $type, as a packager builds it"
		cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DVANTO_TESTS=OFF -DVANTO_BENCH=OFF \
			-DVANTO_WERROR=OFF >/dev/null
		if ! cmake --build "$dir" -j"$(vanto_jobs)" >"$dir/build.log" 2>&1; then
			cat "$dir/build.log"
			status=1
		elif grep -q 'warning:' "$dir/build.log"; then
			grep -A4 'warning:' "$dir/build.log"
			echo "FAIL: $type without the tests warns"
			status=1
		fi
		targets=$(cmake --build "$dir" --target help)
		if grep -qE '(kit_testing|Test)$' <<<"$targets"; then
			echo "FAIL: $type without the tests builds test support"
			status=1
		fi
	fi
	if [ $tests = 1 ]; then
		dir="build-type-$type-tests"
		echo "== $type, with the tests, warnings as errors"
		cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DVANTO_WERROR=ON >/dev/null
		cmake --build "$dir" -j"$(vanto_jobs)" >"$dir/build.log" 2>&1 || { cat "$dir/build.log"; status=1; }
	fi
done
exit $status
