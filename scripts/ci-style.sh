#!/usr/bin/env bash
# CI: every tracked C and C++ file as clang-format (.clang-format) writes it, or the stage
# fails naming the files; then, as a report that never fails, the functions of src/ that are
# over .clang-tidy's size and complexity thresholds. The report reads the compile commands of
# the clang build (configured here if it is not yet).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.c' '*.cpp' '*.h')
clang-format --dry-run -Werror "${sources[@]}"
echo "format: ${#sources[@]} files as clang-format writes them"

build=build/o3-clang
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDT510_TESTS=ON \
  -DDT510_SUB_BUILDS=OFF "-DDT510_WERROR=${DT510_WERROR:-OFF}" >/dev/null
mapfile -t programs < <(git ls-files 'src/*.cpp' | grep -v '^src/platform/\(dos\|windows\)/')
# One line per function over a threshold: file:line: the function, then each figure over.
printf '%s\n' "${programs[@]}" | xargs -P "$(nproc)" -n 8 clang-tidy -p "$build" --quiet \
  2>/dev/null | awk -v root="$PWD/" '
    / warning: function / { sub(root, ""); split($0, at, ": warning: "); place = at[1]
      name = at[2]; sub(/^function /, "", name); sub(/ (exceeds|has) .*/, "", name) }
    / warning: .*cognitive complexity of / { match($0, /complexity of [0-9]+/)
      found[place] = found[place] ", complexity " substr($0, RSTART + 14, RLENGTH - 14)
      names[place] = name }
    / note: [0-9]+ (lines|statements|branches|parameters|variables|nesting)/ {
      sub(/.* note: /, ""); sub(/ \(threshold.*/, ""); sub(/ including whitespace and comments/, "")
      found[place] = found[place] ", " $0; names[place] = name }
    / note: nesting level [0-9]+ starts here/ { match($0, /level [0-9]+/)
      found[place] = found[place] ", nesting " substr($0, RSTART + 6, RLENGTH - 6)
      names[place] = name }
    END { for (p in found) print p ": " names[p] " " substr(found[p], 3) }' | sort -V |
  tee "$build/function-size.txt"
echo "function size and complexity: $(wc -l <"$build/function-size.txt") findings in" \
  "${#programs[@]} files of src/ (a report)"
