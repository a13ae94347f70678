# The two commands of a fresh machine: `make play` and `make test`.
# Everything else here is a step of those two.
JOBS ?= $(shell nproc)
BUILD := build

.PHONY: play setup test deps configure build game host-tools build-asan build-tsan build-fuzz \
        test-asan test-tsan test-fuzz format tidy bench clean

deps:
	@scripts/install-deps

configure: deps
	cmake --preset default >/dev/null

# What the game needs to run: the programs, their render and sound drivers, the stand-in data and the machine
# check that game3d's configuration sheet runs for its recommendation.
game: configure
	cmake --build $(BUILD) -j $(JOBS) --target game3d game2d videocheck dsaudio mmxmixer

play: game
	scripts/play

# The installer on the stand-in CD.
setup: configure
	cmake --build $(BUILD) -j $(JOBS) --target cd_programs
	scripts/setup-from-cd

# The normal build's programs, drivers, data and tests; the benchmarks only for `make bench`.
build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The layout check comes first: it takes seconds and needs nothing built.
test: format build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure
	$(MAKE) test-asan test-tsan test-fuzz tidy

# The checked builds run the normal build's data builders (CMakePresets.json).
host-tools: configure
	cmake --build $(BUILD) -j $(JOBS) --target datagen rescomp

# One checked build (ASan+UBSan, instrumented for the fuzzer) serves the unit tests, the headless runs of the
# programs and the fuzz targets. Its stand-in CD holds its own setup and the normal build's other programs.
build-asan: host-tools
	cmake --build $(BUILD) -j $(JOBS) --target cd_programs
	cmake --preset asan >/dev/null
	cmake --build build-asan -j $(JOBS) --target unit_tests program_tests fuzz_targets

test-asan: build-asan
	ctest --test-dir build-asan -L 'unit|program' -j $(JOBS) --output-on-failure

build-tsan: host-tools
	cmake --preset tsan >/dev/null
	cmake --build build-tsan -j $(JOBS) --target tsan_tests

test-tsan: build-tsan
	ctest --test-dir build-tsan -L tsan -j $(JOBS) --output-on-failure --no-tests=ignore

build-fuzz: build-asan

test-fuzz: build-fuzz
	ctest --test-dir build-asan -L fuzz -j $(JOBS) --output-on-failure --no-tests=ignore

# Every tracked C++ file laid out as .clang-format says (scripts/check-format --fix lays them out).
format: deps
	scripts/check-format

# clang-tidy with the project's .clang-tidy over what the checked build compiled but the test programs (its
# compiler is clang-tidy's); scripts/check-tidy --tests checks those as well.
tidy: build-asan
	scripts/check-tidy build-asan -j $(JOBS)

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	scripts/bench

clean:
	rm -rf build build-asan build-tsan build-fuzz
