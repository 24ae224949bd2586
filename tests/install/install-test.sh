#!/usr/bin/env bash
# What cmake --install and cpack put on a user's desktop, checked with
# Debian's own tools.
#
#   install-test.sh CHECK SOURCE_DIR BUILD_DIR ICONPNG
#
# CHECK is one of
#   desktop-entry  the desktop entry validates and can open directories
#   metainfo       the AppStream metadata validates and names the entry
#   tree           an install into a temporary prefix (plain and --strip)
#                  runs, carries its icons and holds a consistent set of files
#   package        cpack -G DEB makes a package that holds those files and
#                  depends on the libraries and fonts Vanto uses
#   package-without-shlibdeps
#                  on a system without dpkg-shlibdeps (no dpkg-dev), cpack
#                  makes no package rather than one that names no libraries
#                  (in a mount namespace of its own, and a user namespace
#                  when not root: exits 77, skipped, where there are none)
set -uo pipefail

check=$1 source=$2 build=$3 iconpng=$4
id=com.example.Vanto
entry=$source/resources/desktop/$id.desktop
metainfo=$source/resources/desktop/$id.metainfo.xml

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
need() { command -v "$1" >/dev/null || { echo "FAIL: $1 missing (. scripts/deps.sh; vanto_install_missing)"; exit 1; }; }

work=$(mktemp -d /tmp/vanto-install-XXXXXX)
trap 'rm -rf "$work"' EXIT

# The value of KEY in the [Desktop Entry] group of FILE.
entry_value() { sed -n "/^\[Desktop Entry\]/,/^\[/{s/^$2=//p}" "$1" | head -n1; }

# Width and height of a PNG file, from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }

# The files a user's system gets, relative to the prefix.
expected_files() {
	echo bin/Vanto
	echo share/applications/$id.desktop
	echo share/metainfo/$id.metainfo.xml
	for size in 16 32 48 64 128 256; do
		echo share/icons/hicolor/${size}x${size}/apps/$id.png
	done
}

# Checks an installed tree under PREFIX; LABEL names it in failures.
check_tree() {
	local prefix=$1 label=$2 file
	while read -r file; do
		[ -f "$prefix/$file" ] || fail "$label: $file not installed"
	done < <(expected_files)
	[ -x "$prefix/bin/Vanto" ] || { fail "$label: bin/Vanto not executable"; return; }

	local out status
	out=$("$prefix/bin/Vanto" --version 2>&1 </dev/null); status=$?
	[ $status -eq 0 ] || fail "$label: Vanto --version exited $status"
	[ "$out" = "Vanto Beta 1.0" ] || fail "$label: Vanto --version printed '$out'"

	# The icons are read from the executable itself: they survived the
	# install and render as the build's own.
	if "$iconpng" "$prefix/bin/Vanto" "$work/from-$label" $id; then
		for size in 16 32 48 64 128 256; do
			file=${size}x${size}/apps/$id.png
			cmp -s "$work/from-$label/$file" "$prefix/share/icons/hicolor/$file" \
				|| fail "$label: the installed $file is not the executable's icon"
		done
	else
		fail "$label: the installed Vanto carries no icons"
	fi

	for size in 16 32 48 64 128 256; do
		file=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
		[ -f "$file" ] && [ "$(png_size "$file")" = "${size}x${size}" ] \
			|| fail "$label: $file is not ${size}x${size}"
	done

	# The entry names what is installed: its program and its icon.
	local installed=$prefix/share/applications/$id.desktop
	if [ -f "$installed" ]; then
		desktop-file-validate "$installed" || fail "$label: installed desktop entry does not validate"
		local program icon
		program=$(entry_value "$installed" Exec | cut -d' ' -f1)
		[ -x "$prefix/bin/$program" ] || fail "$label: Exec names '$program', not in bin/"
		icon=$(entry_value "$installed" Icon)
		[ -f "$prefix/share/icons/hicolor/16x16/apps/$icon.png" ] \
			|| fail "$label: Icon names '$icon', not in the hicolor theme"
	fi
}

case $check in
desktop-entry)
	need desktop-file-validate
	desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
	# Chosen as the default file manager: it takes directories, as files.
	[ "$(entry_value "$entry" Exec)" = "Vanto %F" ] || fail "Exec is not 'Vanto %F'"
	case ";$(entry_value "$entry" MimeType)" in
		*";inode/directory;"*) ;;
		*) fail "MimeType does not hold inode/directory" ;;
	esac
	for key in Name Icon Categories; do
		[ -n "$(entry_value "$entry" $key)" ] || fail "no $key"
	done
	# A file manager opens what xdg-open gets for a directory once it is
	# the default: the entry is found through its MimeType line.
	if command -v update-desktop-database >/dev/null; then
		mkdir -p "$work/applications" && cp "$entry" "$work/applications/"
		update-desktop-database "$work/applications"
		grep -q "^inode/directory=.*$id.desktop" "$work/applications/mimeinfo.cache" \
			|| fail "update-desktop-database does not list the entry for inode/directory"
	fi
	;;
metainfo)
	need appstreamcli
	appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
	grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
		|| fail "the metadata does not launch $id.desktop"
	grep -q "<id>$id</id>" "$metainfo" || fail "the metadata's id is not $id"
	grep -q '<screenshot type="default">' "$metainfo" || fail "no default screenshot"
	;;
tree)
	need desktop-file-validate
	cmake --install "$build" --prefix "$work/plain" >/dev/null || fail "cmake --install"
	check_tree "$work/plain" plain
	# A packager's install strips the program; its resources must stay.
	cmake --install "$build" --prefix "$work/stripped" --strip >/dev/null \
		|| fail "cmake --install --strip"
	check_tree "$work/stripped" stripped
	;;
package)
	need dpkg-deb
	need dpkg-shlibdeps
	(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >cpack.log 2>&1) \
		|| { cat "$work/cpack.log"; fail "cpack -G DEB"; }
	debs=("$work"/out/*.deb)
	if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
		fail "cpack made no single .deb: ${debs[*]}"
	else
		deb=${debs[0]}
		dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./||' >"$work/list"
		while read -r file; do
			grep -qx "usr/$file" "$work/list" || fail "the package lacks /usr/$file"
		done < <(expected_files)
		[ "$(dpkg-deb -f "$deb" Package)" = vanto ] || fail "package name"
		depends=$(dpkg-deb -f "$deb" Depends)
		for lib in libc6 libstdc++6 libsdl2 libcairo2 libpango-1.0-0 fonts-dejavu-core \
				fonts-liberation; do
			case ", $depends" in
				*", $lib"[\ ,\(-]*|*", $lib") ;;
				*) fail "Depends lacks $lib: $depends" ;;
			esac
		done
		# The packaged program still carries its icons.
		dpkg-deb -x "$deb" "$work/root"
		"$iconpng" "$work/root/usr/bin/Vanto" "$work/from-package" $id \
			|| fail "the packaged Vanto carries no icons"
	fi
	;;
package-without-shlibdeps)
	shlibdeps=$(command -v dpkg-shlibdeps) || { echo "FAIL: dpkg-shlibdeps missing"; exit 1; }
	bin=$(dirname "$(readlink -f "$shlibdeps")")
	# Any user: one who is not root takes root's place in a user namespace.
	ns=(unshare -m --propagation private)
	[ "$(id -u)" -eq 0 ] || ns=(unshare -r -m --propagation private)
	if ! "${ns[@]}" true 2>/dev/null; then
		echo "skipped: hiding dpkg-shlibdeps needs a mount namespace (${ns[*]})"
		exit 77
	fi
	# In a mount namespace of our own, the program folder holds links to
	# every program but dpkg-shlibdeps, as on a system without dpkg-dev;
	# cpack finds programs there whatever PATH says. cmake and cpack are
	# copied in, as they look for their modules next to where they run.
	"${ns[@]}" bash -c '
		set -e
		real=$1 bin=$2 work=$3 config=$4
		mkdir "$real"
		mount --bind "$bin" "$real"
		mount -t tmpfs tmpfs "$bin"
		"$real/cp" -s "$real"/* "$bin"/ 2>/dev/null || true   # directories are left out
		"$real/rm" "$bin/dpkg-shlibdeps" "$bin/cmake" "$bin/cpack"
		"$real/cp" "$real/cmake" "$real/cpack" "$bin"/
		cd "$work"
		cpack -G DEB --config "$config" -B "$work/out"
	' hide "$work/real-bin" "$bin" "$work" "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1
	status=$?
	[ $status -ne 0 ] || fail "cpack -G DEB succeeded without dpkg-shlibdeps"
	grep -q "needs dpkg-shlibdeps" "$work/cpack.log" \
		|| { cat "$work/cpack.log"; fail "cpack did not say it needs dpkg-shlibdeps"; }
	if compgen -G "$work/out/*.deb" >/dev/null; then
		fail "a package was made without dpkg-shlibdeps: $(dpkg-deb -f "$work"/out/*.deb Depends)"
	fi
	;;
*)
	echo "unknown check: $check"; exit 2 ;;
esac

if [ $failures -ne 0 ]; then
	echo "$check: $failures failures"
	exit 1
fi
echo "$check: ok"
