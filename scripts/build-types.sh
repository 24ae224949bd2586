#!/usr/bin/env bash
# Builds Vanto plainly (no tests) in every CMake build type, each in its own
# build-type-* folder, so that a packager's Release or MinSizeRel build is known
# to compile. With --werror the warnings are errors, as in ./test.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
vanto_install_missing

werror=OFF
types=(Release Debug RelWithDebInfo MinSizeRel)
for arg in "$@"; do
	case "$arg" in
		--werror) werror=ON ;;
		*) types=("$arg") ;;
	esac
done

for type in "${types[@]}"; do
	echo "== $type"
	cmake -S . -B "build-type-$type" -DCMAKE_BUILD_TYPE="$type" -DVANTO_TESTS=OFF \
		-DVANTO_WERROR="$werror" >/dev/null
	cmake --build "build-type-$type" -j"$(vanto_jobs)" --target Vanto
done
