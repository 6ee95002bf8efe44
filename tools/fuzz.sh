#!/bin/sh
# tools/fuzz.sh BUILD SECONDS JOBS TARGET...: runs each fuzz target of
# BUILD/fuzz_solnika for SECONDS from its committed seeds, JOBS at a time
# (each on its own core, so each gets its whole time). New inputs go to
# BUILD/corpus/TARGET, a crashing one to BUILD/findings/TARGET-*; a failure
# prints the end of its log and fails the run.
set -e
build=$1 seconds=$2 jobs=$3
shift 3
mkdir -p "$build/findings"
fuzz_one() {
  t=$1
  mkdir -p "$build/corpus/$t"
  if SOLNIKA_FUZZ_TARGET=$t "$build/fuzz_solnika" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
      "$build/corpus/$t" "fuzz/corpus/$t" 2>"$build/fuzz_$t.log"; then
    echo "fuzz $t for $seconds s: $(grep -E "stat::number_of_executed_units|Done" "$build/fuzz_$t.log" | tr '\n' ' ')"
  else
    echo "fuzz $t FAILED:"
    tail -n 60 "$build/fuzz_$t.log"
    return 1
  fi
}
status=0
running=0
pids=""
for t in "$@"; do
  fuzz_one "$t" &
  pids="$pids $!"
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    for p in $pids; do wait "$p" || status=1; done
    pids="" running=0
  fi
done
for p in $pids; do wait "$p" || status=1; done
exit $status
