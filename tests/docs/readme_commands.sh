#!/usr/bin/env bash
# The README's two commands for a fresh Debian machine, kept true. The first, less its package
# installation, builds dt510-sim in a copy of the tree and must end with the report that this
# build's dt510-sim prints; the second, less sudo, must be what CI's .ci/run runs.
# Usage: readme_commands.sh SOURCE WORK DT510-SIM
set -euo pipefail
source=$1 work=$2 sim=$3
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

section=$(sed -n '/^## On a fresh Debian 12 machine/,/^## [^O]/p' "$source/README.md")
mapfile -t commands < <(awk '/^```sh$/ { block = 1; next } /^```$/ { block = 0 } block' <<<"$section")
[ ${#commands[@]} = 2 ] || fail "the fresh machine's section has ${#commands[@]} command lines, not 2"
main=${commands[0]} tests=${commands[1]}

setup="sudo sh -c 'apt-get update && apt-get install -y "
[[ $main == "$setup"*"' && "* ]] || fail "the main job does not begin by installing its packages"
build=${main#*"' && "}
rm -rf "$work" && mkdir -p "$work/tree"
tar -C "$source" --exclude='./build*' --exclude=./.git --exclude=./out -c . | tar -C "$work/tree" -x
(cd "$work/tree" && bash -c "$build") >"$work/report.txt" 2>"$work/build.log" ||
  fail "the main job failed: $(tail -5 "$work/build.log")"
# The build's own lines come first; the report ends the output.
"$sim" >"$work/expected.txt"
tail -c "$(stat -c %s "$work/expected.txt")" "$work/report.txt" | cmp -s - "$work/expected.txt" ||
  fail "the main job's output does not end with dt510-sim's report: $(tail -3 "$work/report.txt")"

# Each step of the test command, without sudo, is a line of .ci/run, in the same order.
steps=$(sed 's/^sudo //; s/ && sudo / \&\& /g; s/ && /\n/g' <<<"$tests")
ci_steps=$(grep -Fx -f <(echo "$steps") "$source/.ci/run" || true)
[ "$ci_steps" = "$steps" ] || fail ".ci/run does not run: $tests"
echo "the main job printed dt510-sim's report; .ci/run runs: $(tr '\n' ';' <<<"$steps")"
