#!/usr/bin/env bash
# Checks the lines a change touches, not the whole tree: clang-format's layout
# (.clang-format) and clang-tidy's limit on a function's cognitive complexity
# (.clang-tidy), for the sources changed since BASE (default: the branch's
# upstream, else HEAD), the work tree included. Older code keeps its habits
# until a change touches it. Needs the build's compile_commands.json
# (VANTO_STYLE_BUILD, default build). ./test runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VANTO_STYLE_BUILD:-build}
base=${1:-$(git rev-parse -q --verify '@{upstream}' 2>/dev/null || git rev-parse HEAD)}
base=$(git merge-base HEAD "$base")
mapfile -t files < <(git diff --name-only --diff-filter=AM "$base" -- '*.cpp' '*.h' \
	| grep -E '^(kit|app|window|pane|fileops|about|tools)/' || true)
if [ ${#files[@]} -eq 0 ]; then
	echo "style: no source changed since $(git rev-parse --short "$base")"
	exit 0
fi

status=0
layout=$(git clang-format-14 --diff "$base" -- "${files[@]}" 2>&1 || git clang-format --diff "$base" -- "${files[@]}" 2>&1 || true)
case "$layout" in
	""|"no modified files to format"|*"did not modify any files"*) ;;
	*)
		echo "style: these changed lines are not laid out as .clang-format says (git clang-format $base fixes them):"
		echo "$layout"
		status=1
		;;
esac

cpp=()
for f in "${files[@]}"; do
	[[ $f == *.cpp ]] && cpp+=("$f")
done
if [ ${#cpp[@]} -gt 0 ] && [ ! -f "$build/compile_commands.json" ]; then
	echo "style: no $build/compile_commands.json for clang-tidy (configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON, as ./test does)"
	status=1
elif [ ${#cpp[@]} -gt 0 ]; then
	if ! git diff -U0 "$base" -- "${cpp[@]}" | clang-tidy-diff-14.py -p1 -path "$build" -quiet 2>&1 \
		| grep -E 'error:|warning:' ; then
		:
	else
		status=1
	fi
fi
[ $status = 0 ] && echo "style: ${#files[@]} changed sources since $(git rev-parse --short "$base") agree"
exit $status
