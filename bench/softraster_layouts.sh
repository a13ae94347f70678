#!/bin/bash
# Weighs versions of softraster's textured handlers (render/soft/textured.cpp with the parts it includes,
# textured*.inc) against each other with the code's place in memory varied: on this processor the same
# textured.cpp linked at two places has drawn the scene's triangles up to 20% apart against a baseline in the
# same process, more than most changes gain. Each version is compiled with functions and loops aligned to 64
# bytes, its code and the whole program's shifted by each of a few offsets, linked into the benchmark of
# build/, and the binaries are run in turn on one quiet core.
#   [BUILD_CPUS=0-5] [RUN_CPU=7] bench/softraster_layouts.sh ROUNDS FILTER VERSION...
# A VERSION is a git revision (its render/soft/textured* files), a directory holding textured.cpp and its
# parts (render/soft itself for the working tree), or a copy of textured.cpp whose parts lie beside it or,
# failing that, in the working tree.
# By default the runs take the last core and the compiles the others.
# Needs build/ with bench_softraster built; prints one line per run.
set -euo pipefail
rounds=$1
filter=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
work=$(mktemp -d)
if [ -n "${KEEP:-}" ]; then
    echo "kept in $work"
else
    trap 'rm -rf "$work"' EXIT
fi
bins=()
# Offsets of the file's code and of the whole program's.
layouts=(64:64 1280:448 2688:2112)
last_cpu=$(($(nproc) - 1))
build_cpus=${BUILD_CPUS:-0-$((last_cpu > 0 ? last_cpu - 1 : 0))}
run_cpu=${RUN_CPU:-$last_cpu}
cxx() { taskset -c "$build_cpus" c++ "$@"; }
# The version's files under $1/render/soft, so that its includes find its own parts before the tree's.
gather() {
    local version=$1 to=$2/render/soft
    mkdir -p "$to"
    if [ -d "$version" ]; then
        cp "$version/textured.cpp" "$to/"
        cp "$version"/textured*.inc "$to/" 2>/dev/null || true
    elif [ -f "$version" ]; then
        cp "$version" "$to/textured.cpp"
        cp "$(dirname "$version")"/textured*.inc "$to/" 2>/dev/null || true
    elif git -C "$root" rev-parse -q --verify "$version^{commit}" >/dev/null; then
        git -C "$root" ls-tree --name-only "$version" render/soft/ |
            grep -E '^render/soft/textured[a-z_]*\.(cpp|inc)$' | grep -v '_test\.cpp$' |
            while read -r file; do git -C "$root" show "$version:$file" >"$to/$(basename "$file")"; done
    else
        echo "softraster_layouts: $version is no revision, directory or file" >&2
        exit 1
    fi
}
index=0
for version in "$@"; do
    index=$((index + 1))
    name=$index-$(basename "$version" .cpp | tr -c 'A-Za-z0-9._\n-' '_')
    src=$work/$name/src
    gather "$version" "$src"
    for pads in "${layouts[@]}"; do
        pad=${pads%%:*}
        dir=$work/$name.$pad
        mkdir -p "$dir"
        echo "asm(\".text\\n.skip ${pads##*:}, 0x90\\n\");" >"$dir/front.cpp"
        cxx -c "$dir/front.cpp" -o "$dir/front.o"
        # The offset goes in front of the file's code.
        {
            echo "asm(\".text\\n.skip $pad, 0x90\\n\");"
            cat "$src/render/soft/textured.cpp"
        } >"$dir/textured.cpp"
        cxx -D_REENTRANT -I"$src" -I"$root" -I"$root/shim/include" -O2 -g1 -DNDEBUG -fPIC -fvisibility=hidden \
            -fvisibility-inlines-hidden -O3 -ffp-contract=off -falign-functions=64 -falign-loops=64 \
            -falign-jumps=32 -std=c++20 -o "$dir/textured.cpp.o" -c "$dir/textured.cpp"
        cp "$build/render/soft/libsoftraster_rasterizer.a" "$dir/lib.a"
        (cd "$dir" && ar r lib.a textured.cpp.o)
        cxx -O2 -fuse-ld=lld "$dir/front.o" "$build/render/soft/CMakeFiles/bench_softraster.dir/Unity/unity_0_cxx.cxx.o" \
            -o "$dir/bench" "$build/render/soft/libsoftraster_testing.a" \
            "$(find /usr/lib -name 'libbenchmark.so*' | head -1)" "$dir/lib.a" -lSDL2
        bins+=("$dir/bench")
    done
done
# Each round starts one version further on, so that the machine's speed drifting within a round (others'
# work on the shared caches) weighs on every version alike over the rounds.
for round in $(seq 1 "$rounds"); do
    start=$(((round - 1) * ${#layouts[@]} % ${#bins[@]}))
    for bin in "${bins[@]:start}" "${bins[@]:0:start}"; do
        # A run that fails, or whose filter leaves nothing to measure, gives no figures: the weighing stops.
        load=$(cut -d' ' -f1 /proc/loadavg)
        if ! out=$(taskset -c "$run_cpu" "$bin" --benchmark_filter="$filter" 2>&1); then
            printf '%s\n' "$out" >&2
            echo "softraster_layouts: $bin failed" >&2
            exit 1
        fi
        figures=$(grep -oE '^[A-Za-z_/0-9]+ +[0-9.]+ [mun]s|[a-z_0-9]+=[0-9.]+[kM]?' <<<"$out" | paste -sd' ' || true)
        if [ -z "$figures" ]; then
            printf '%s\n' "$out" >&2
            echo "softraster_layouts: no figures from $bin for '$filter'" >&2
            exit 1
        fi
        echo "$(basename "$(dirname "$bin")") round $round load $load: $figures"
    done
done
