#!/usr/bin/env bash
# Makes the Debian package from a build tree, unpacks it into a temporary root (the machine is not
# changed), and uses what it installs: the batch tools, the embedding example built with the
# installed CMake package and with pkg-config, and the Python module when the build has it.
# Usage: test_package.sh BUILD_DIR SOURCE_DIR WORK_DIR
set -euo pipefail
build=$(realpath "$1") src=$(realpath "$2") work=$3
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
fail() { echo "test_package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/pkg/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb")"

# Dependencies found by dpkg-shlibdeps: at least the C++ runtime, never the package's own library.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
[[ $depends == *libstdc++6* ]] || fail "Depends lacks libstdc++6"
[[ $depends != *libkelvara* ]] || fail "Depends names the package's own library"

root=$work/root
dpkg-deb -x "$deb" "$root"
usr=$root/usr
libdir=$(cd "$usr" && dirname "$(find . -name "libkelvara.so.*.*" | head -n 1)")
libdir=${libdir#./}
[ -n "$libdir" ] && [ "$libdir" != . ] || fail "no versioned libkelvara.so in the package"
for f in bin/kelvara-route bin/kelvara-gen include/kelvara/router.h include/kelvara/graph.h \
         "$libdir/libkelvara.so" "$libdir/libkelvara.so.1" "$libdir/cmake/Kelvara/KelvaraConfig.cmake" \
         "$libdir/pkgconfig/kelvara.pc"; do
  [ -e "$usr/$f" ] || fail "missing /usr/$f"
done
if [ -x "$build/gui/kelvara" ]; then
  for f in bin/kelvara share/kelvara/Help.txt share/applications/kelvara.desktop \
           share/icons/hicolor/16x16/apps/kelvara.xpm share/pixmaps/kelvara.xpm; do
    [ -e "$usr/$f" ] || fail "missing /usr/$f"
  done
  grep -q '^/\* XPM \*/' "$usr/share/pixmaps/kelvara.xpm" || fail "the icon is not an XPM file"
fi

# The programs find the library through their relative run path: no LD_LIBRARY_PATH.
"$usr/bin/kelvara-route" --help >"$work/help.txt" || fail "installed kelvara-route --help failed"
grep -q -- "--heuristic" "$work/help.txt" || fail "kelvara-route --help says nothing of --heuristic"
"$usr/bin/kelvara-gen" random 12 1 "$work/graph.json"
"$usr/bin/kelvara-route" --heuristic 3 --out "$work/routed.json" "$work/graph.json" >/dev/null

export LD_LIBRARY_PATH=$usr/$libdir
# The example against the installed CMake package (nothing of the source or build tree but the example).
cmake -S "$src/examples" -B "$work/example" -DCMAKE_PREFIX_PATH="$usr" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/example" >/dev/null
grep -q "$usr/$libdir/libkelvara.so" "$work/example/CMakeFiles/route_example.dir/link.txt" ||
  fail "the example did not link the installed library"
"$work/example/route_example" | tail -n 1 | grep -qx ok || fail "the example built with CMake failed"

# ... and with pkg-config, whose file finds the unpacked prefix from its own place.
flags=$(PKG_CONFIG_PATH="$usr/$libdir/pkgconfig" pkg-config --cflags --libs kelvara)
[[ $flags == *"$root"* ]] || fail "pkg-config flags do not point into the unpacked root: $flags"
c++ "$src/examples/route_example.cpp" -o "$work/route_example_pc" $flags
"$work/route_example_pc" | tail -n 1 | grep -qx ok || fail "the example built with pkg-config failed"

python_dir=$usr/$libdir/python3/dist-packages
if [ -d "$python_dir/kelvara" ]; then
  unset LD_LIBRARY_PATH  # the module finds the library through its run path
  PYTHONPATH=$python_dir /usr/bin/python3 -c '
import kelvara, sys
r = kelvara.build([(0, 0), (3000, 0), (1500, 0)], [(0, 1)])
r.route()
sys.exit(0 if len(r.polyline(0)) > 2 and kelvara.__file__.startswith(sys.argv[1]) else 1)' "$python_dir" ||
    fail "the installed Python module failed"
fi
echo "test_package: ok"
