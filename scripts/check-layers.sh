#!/usr/bin/env bash
# Checks that every #include of a kit header agrees with the kit's layers
# (kit/README.md): a part includes only its own headers and the public
# headers of the parts below it; a header of private/PART only from PART
# and the parts named in PRIVATE_USERS; Vanto's own code only public
# headers, never the test support. Prints file:line for each wrong edge and
# exits 1. Run from anywhere; ./test runs it through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

# Bottom to top: a part may include the parts before it.
LAYERS=(support kernel graphics app storage application interface display accessibility columnlist testing)
# Parts that implement or extend a part below and may use its private headers.
declare -A PRIVATE_USERS=(
	[kernel]="application interface display accessibility"
	[app]="application testing"
	[interface]="display accessibility columnlist testing"
	[display]="testing"
)
APP_FOLDERS=(app window pane fileops about)
# The folders each application folder may include besides its own; every
# folder may include app/MessageCodes.h, a header of constants only.
declare -A APP_EDGES=(
	[app]="window"
	[window]="pane fileops about"
	[fileops]="pane"
	[pane]=""
	[about]=""
)

declare -A rank part_of private_of
for i in "${!LAYERS[@]}"; do
	rank[${LAYERS[$i]}]=$i
done

# Which part each kit header belongs to; a name in two parts is an error,
# since parts include by bare name.
status=0
while IFS= read -r header; do
	rel=${header#kit/}
	is_private=""
	if [[ $rel == private/* ]]; then
		rel=${rel#private/}
		is_private=1
	fi
	part=${rel%%/*}
	name=${header##*/}
	if [ -z "${rank[$part]+x}" ]; then
		echo "$header: kit folder '$part' is not in the layer order of scripts/check-layers.sh"
		status=1
		continue
	fi
	if [ -n "${part_of[$name]+x}" ]; then
		echo "$header: another kit header has the name $name (kit/${part_of[$name]})"
		status=1
	fi
	part_of[$name]=$part
	if [ -n "$is_private" ]; then
		private_of[$name]=1
	fi
done < <(find kit -name '*.h' | sort)

# check FILE PART: PART is the file's kit part, or "" for Vanto's own code.
check() {
	local file=$1 from=$2 line number name to
	local pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]*)[">]'
	while IFS=: read -r number line; do
		[[ $line =~ $pattern ]] || continue
		name=${BASH_REMATCH[1]##*/}
		[ -n "${part_of[$name]+x}" ] || continue
		to=${part_of[$name]}
		[ "$to" = "$from" ] && continue
		if [ -z "$from" ]; then
			if [ "$to" = testing ] || [ -n "${private_of[$name]+x}" ]; then
				echo "$file:$number: includes $name (kit/$to, not public to the application)"
				status=1
			fi
			continue
		fi
		if [ "${rank[$to]}" -gt "${rank[$from]}" ]; then
			echo "$file:$number: includes $name: kit/$from may not include kit/$to, a part above it"
			status=1
		elif [ -n "${private_of[$name]+x}" ] && [[ " ${PRIVATE_USERS[$to]:-} " != *" $from "* ]]; then
			echo "$file:$number: includes $name, private to kit/$to"
			status=1
		fi
	done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
}

while IFS= read -r file; do
	rel=${file#kit/}
	rel=${rel#private/}
	check "$file" "${rel%%/*}"
done < <(find kit -name '*.h' -o -name '*.cpp' | sort)
while IFS= read -r file; do
	check "$file" ""
done < <(find "${APP_FOLDERS[@]}" -name '*.h' -o -name '*.cpp' 2>/dev/null | sort)

# Edges between the application's folders.
declare -A folder_of
for folder in "${APP_FOLDERS[@]}"; do
	while IFS= read -r header; do
		folder_of[${header##*/}]=$folder
	done < <(find "$folder" -name '*.h' 2>/dev/null)
done
check_folder() {
	local file=$1 from=$2 number line name to
	local pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)"'
	while IFS=: read -r number line; do
		[[ $line =~ $pattern ]] || continue
		name=${BASH_REMATCH[1]##*/}
		[ -n "${folder_of[$name]+x}" ] || continue
		to=${folder_of[$name]}
		[ "$to" = "$from" ] || [ "$name" = MessageCodes.h ] && continue
		if [[ " ${APP_EDGES[$from]} " != *" $to "* ]]; then
			echo "$file:$number: includes $name: $from/ may not include $to/"
			status=1
		fi
	done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
}
for folder in "${APP_FOLDERS[@]}"; do
	while IFS= read -r file; do
		check_folder "$file" "$folder"
	done < <(find "$folder" -name '*.h' -o -name '*.cpp' 2>/dev/null | sort)
done

if [ $status = 0 ]; then
	echo "kit layers: every include agrees with ${LAYERS[*]}; app -> window -> pane, fileops, about; fileops -> pane"
fi
exit $status
