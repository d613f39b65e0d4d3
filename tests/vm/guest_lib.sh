# Sourced by the guests' boot scripts (tests/vm, tests/vm_arm), which set `results`, the folder
# of the result files.

# skip REASON...: RESULTS/skipped says why, and the script ends with 77 (skipped).
skip() {
  echo "$*" >"$results/skipped"
  echo "skipped: $*"
  exit 77
}

# guest_results CONSOLE RESULTS: the result files that a guest's /init printed on its console
# (the raw file CONSOLE) as "@@ NAME BASE64" lines, ended by "@@ end", decoded into
# RESULTS/NAME; the script ends with 1 and the console's tail when the guest did not finish.
guest_results() {
  local console=$1 results=$2 log=$1.log
  tr -d '\r' <"$console" >"$log"
  grep -q '^@@ end$' "$log" || {
    echo "the guest did not finish its cases; its console:" >&2
    tail -n 40 "$log" >&2
    exit 1
  }
  local marker name data
  while read -r marker name data; do
    [ "$marker" = "@@" ] && [ "$name" != end ] || continue
    base64 -d <<<"$data" >"$results/$name"
  done < <(grep '^@@ ' "$log")
}
