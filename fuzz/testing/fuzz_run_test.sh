#!/usr/bin/env bash
# The fuzz step's runner (fuzz-run RUNNER TOY) on a working corpus that earlier runs grew to 600 inputs of
# one coverage and one deeper find: a run that passes leaves it merged down with the find kept; a run on which
# the find now fails the program fails, and the corpus keeps every input.
set -uo pipefail
runner=$1 toy=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/fuzz_run_test.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir seeds && printf 'x' >seeds/x
failed=0
fail() { echo "fuzz_run_test: $*" >&2; failed=1; }
grown() {
    rm -rf work work.kept && mkdir work
    for i in $(seq 1 600); do printf 'junk%d' "$i" >"work/junk$i"; done
    printf 'DEEP' >work/deep
}
holds_deep() { grep -rlq '^DEEP' work; }
count() { find work -maxdepth 1 -type f | wc -l; }

grown
"$runner" "$toy" 1 work seeds || fail "a passing run answered $?"
(($(count) < 100)) || fail "a passing run left $(count) inputs in the working corpus"
holds_deep || fail "the merge lost the deeper find"

grown
FUZZ_RUN_TOY_FAILS=1 "$runner" "$toy" 1 work seeds >/dev/null 2>&1 && fail "a run whose find fails passed"
(($(count) >= 601)) || fail "a failing run left $(count) inputs of 601"
holds_deep || fail "a failing run lost the find that fails"
exit $failed
