#!/bin/bash
# Weighs versions of render/soft/textured.cpp against each other with the code's place in memory varied:
# on this processor the same textured.cpp linked at two places has drawn the scene's triangles up to 20%
# apart against a baseline in the same process, more than most changes gain. Each version is compiled with
# functions and loops aligned to 64 bytes, its code and the whole program's shifted by each of a few
# offsets, linked into the benchmark of build/, and the binaries are run in turn on one quiet core.
#   [BUILD_CPUS=0-5] [RUN_CPU=7] bench/softraster_layouts.sh ROUNDS FILTER VERSION.cpp...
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
for src in "$@"; do
    name=$(basename "$src" .cpp)
    for pads in "${layouts[@]}"; do
        pad=${pads%%:*}
        dir=$work/$name.$pad
        mkdir -p "$dir"
        echo "asm(\".text\\n.skip ${pads##*:}, 0x90\\n\");" >"$dir/front.cpp"
        cxx -c "$dir/front.cpp" -o "$dir/front.o"
        # The offset goes in front of the file's code.
        {
            echo "asm(\".text\\n.skip $pad, 0x90\\n\");"
            cat "$src"
        } >"$dir/textured.cpp"
        cxx -D_REENTRANT -I"$root" -I"$root/shim/include" -O2 -g1 -DNDEBUG -fPIC -fvisibility=hidden \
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
