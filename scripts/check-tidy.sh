#!/usr/bin/env bash
# Runs the checks of .clang-tidy over every source of src/ and fails on any finding. The sources are read
# one library at a time: for each library of the build's compilation database (scripts/build.sh writes it)
# a file that includes all its sources is checked with that library's flags, so the toolkit's headers are
# parsed once per library rather than once per file (under three minutes on two cores for what takes over
# ten file by file); the warning about including a .cpp file is off for that reason. The precompiled
# headers are g++'s, which clang cannot read: the checks parse without them. Prints the number of files
# and the wall time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
database="$root/build/compile_commands.json"
[[ -f "$database" ]] || { echo "check-tidy: no $database; run scripts/build.sh first" >&2; exit 1; }
work="$root/build/tidy"
rm -rf "$work"
mkdir -p "$work"
files=$(python3 - "$database" "$work" "$root/src/" <<'PY'
import collections, json, os, re, sys
database, work, sources = sys.argv[1:]
libraries = collections.OrderedDict()
for entry in json.load(open(database)):
    if entry["file"].startswith(sources):
        library = re.search(r" -o \S*?([^/ ]+)\.dir/", entry["command"]).group(1)
        libraries.setdefault(library, []).append(entry)
units = []
for library, entries in libraries.items():
    unit = os.path.join(work, library + ".cpp")
    with open(unit, "w") as out:
        out.writelines('#include "%s"\n' % entry["file"] for entry in entries)
    command = re.sub(r" -include \S+cmake_pch\.hxx", "", entries[0]["command"]).replace(" -Winvalid-pch", "")
    units.append({"directory": entries[0]["directory"], "file": unit,
                  "command": command.replace(entries[0]["file"], unit)})
json.dump(units, open(os.path.join(work, "compile_commands.json"), "w"))
print(sum(len(entries) for entries in libraries.values()))
PY
)
started=$SECONDS
if ! run-clang-tidy -p "$work" -j"$(nproc)" -quiet -header-filter="^$root/src/" \
    -checks=-bugprone-suspicious-include > "$work/report.txt" 2>&1; then
    sed -E 's/\x1b\[[0-9;]*m//g' "$work/report.txt" | grep -E "^$root/.*(warning|error):" | sort -u
    echo "check-tidy: findings in $files files ($((SECONDS - started)) s)"
    exit 1
fi
echo "check-tidy: $files files, no findings ($((SECONDS - started)) s)"
