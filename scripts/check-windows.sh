#!/usr/bin/env bash
# Syntax-only pass over every source a Windows build compiles, with Debian's MinGW-w64 cross compiler
# against this machine's Qt headers and the Windows macros set: catches POSIX-only calls in shared code
# and Win32 misuse in the *_windows.cpp halves; the programs' resource scripts go through windres. It
# links nothing and cannot see MSVC's own quirks. Prints one summary line; fails when any file does not
# compile.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
here="$root/scripts/check-windows"
cxx=x86_64-w64-mingw32-g++-posix
qt_include=/usr/include/x86_64-linux-gnu/qt6
moc=/usr/lib/qt6/libexec/moc

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/include" "$work/moc" "$work/logs"

# Library headers by their own folders only: /usr/include itself would let glibc headers satisfy includes.
for header in nlohmann ZXing qt6keychain jpeglib.h jmorecfg.h jerror.h x86_64-linux-gnu/jconfig.h; do
    ln -s "/usr/include/$header" "$work/include/$(basename "$header")"
done

# As the build defines them (Qt's headers enable their widget and test helpers by the QT_*_LIB macros);
# the values of the project's own definitions do not matter here.
defines=(-DUNICODE -D_UNICODE -DQT_NO_KEYWORDS -DZX_USE_UTF8 -DKIV_SERVICE_URL='"https://check.invalid"'
    -DKIV_VERSION='"0"' -DKIVCTL_VERSION='"0"' -DKIVCTL_PATH='"kivctl.exe"' -DKIV_TEST_BIN_DIR='"bin"' -DKIV_TEST_DATA_DIR='"data"')
for module in CORE GUI WIDGETS NETWORK QML QUICK QUICKCONTROLS2 SVG CONCURRENT TESTLIB HTTPSERVER; do
    defines+=(-DQT_${module}_LIB)
done
# Stand-ins for headers that MinGW or this machine's Qt lack would go in "$here" (none are needed now).
includes=(-I"$root/src" -I"$root/tests" -I"$root/tests/support" -I"$work/moc" -isystem "$here"
    -isystem "$qt_include" -isystem /usr/include/qcoro6 -isystem /usr/include/qcoro6/qcoro
    -isystem /usr/include/qcoro6/QCoro -isystem "$work/include")
for module in "$qt_include"/Qt*/; do includes+=(-isystem "$module"); done
# In a response file a double quote must be escaped to reach the compiler.
printf '%s\n' -std=c++20 "${defines[@]//\"/\\\"}" "${includes[@]}" > "$work/flags"

# moc sees what the Windows compiler predefines, so Q_OS_WIN branches of class declarations are kept.
"$cxx" @"$work/flags" -dM -E -x c++ /dev/null > "$work/predefs.h"
printf '%s\n' --include "$work/predefs.h" "${defines[@]}" -I"$root/src" -I"$root/tests" > "$work/moc-flags"

# What a Windows build compiles: the *_posix.cpp halves and the POSIX-only stand-ins of the tests (and
# the tests that run them) stay out, as in CMakeLists.txt and tests/CMakeLists.txt.
windows_source() {
    case "$1" in
        *_posix.cpp | */tests/support/standin_* | */tests/support/main_standin_*) return 1 ;;
        *) ! grep -qE 'standin_[a-z_]*\.h"' "$1" ;;
    esac
}
sources=()
while IFS= read -r -d '' file; do
    if windows_source "$file"; then sources+=("$file"); fi
done < <(find "$root/src" "$root/tests" "$root/bench" -name '*.cpp' -print0 | sort -z)

# As AUTOMOC does: moc_<name>.cpp for each header with a meta-object, all of a target's compiled in one
# file, and <name>.moc for each source that includes one. Each file to check is listed with the
# precompiled header it reads: the tests' own for what lies under tests/, as in the build.
pch_of() { if [[ "$1" == "$root/tests/"* ]]; then echo tests; else echo common; fi; }
while IFS= read -r -d '' header; do
    [[ "$header" == */tests/support/standin_* ]] && continue
    grep -qE '\b(Q_OBJECT|Q_GADGET|Q_NAMESPACE)\b' "$header" || continue
    generated="$work/moc/moc_$(basename "${header%.h}").cpp"
    "$moc" @"$work/moc-flags" "$header" -o "$generated"
    echo "#include \"$generated\"" >> "$work/mocs_$(pch_of "$header").cpp"
done < <(find "$root/src" "$root/tests" -name '*.h' -print0 | sort -z)
jobs=(common "$work/mocs_common.cpp" tests "$work/mocs_tests.cpp")
for source in "${sources[@]}"; do
    if grep -qE '^#include "[^"]+\.moc"' "$source"; then
        "$moc" @"$work/moc-flags" "$source" -o "$work/moc/$(basename "${source%.cpp}").moc"
    fi
    jobs+=("$(pch_of "$source")" "$source")
done

# The headers nearly every file reads, parsed once (as the build's own precompiled headers are).
# Each in its own folder, so that tests.h reads common.h as text while common.h.gch is being written.
pch_builds=()
for pch in common tests; do
    mkdir "$work/pch-$pch"
    cp "$here/common.h" "$here/tests.h" "$work/pch-$pch/"
    "$cxx" @"$work/flags" -x c++-header "$work/pch-$pch/$pch.h" -o "$work/pch-$pch/$pch.h.gch" &
    pch_builds+=($!)
done
for build in "${pch_builds[@]}"; do wait "$build"; done

export cxx work
printf '%s\0' "${jobs[@]}" | xargs -0 -n2 -P"$(nproc)" sh -c '
    log="$work/logs/$(echo "$2" | tr / _).log"
    "$cxx" @"$work/flags" -fsyntax-only -include "$work/pch-$1/$1.h" "$2" > "$log" 2>&1 || echo "$2" >> "$work/failed"
' sh

# The programs' resource scripts (icon, version, manifest) go through the resource compiler.
resources=("$root"/packaging/windows/*.rc)
for resource in "${resources[@]}"; do
    [[ "$(basename "$resource")" == version_info.rc ]] && continue
    x86_64-w64-mingw32-windres -DKIV_VERSION_MAJOR=0 -DKIV_VERSION_MINOR=0 -DKIV_VERSION_PATCH=0 \
        -DKIV_VERSION_TEXT='\"0.0.0\"' -I"$root/packaging/windows" "$resource" -O coff -o "$work/resource.res" \
        > "$work/logs/$(echo "$resource" | tr / _).log" 2>&1 || echo "$resource" >> "$work/failed"
    jobs+=(resource "$resource")
done

failed=0
if [[ -f "$work/failed" ]]; then
    failed=$(wc -l < "$work/failed")
    while read -r file; do
        echo "--- ${file#"$root"/}"
        head -n 30 "$work/logs/$(echo "$file" | tr / _).log"
    done < <(sort "$work/failed")
fi
echo "check-windows: $((${#jobs[@]} / 2)) files checked, $failed failed"
((failed == 0))
