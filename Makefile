# The two commands of a fresh machine: `make play` and `make test`.
# Everything else here is a step of those two.
JOBS ?= $(shell nproc)
BUILD := build

.PHONY: play test deps build build-asan build-tsan build-fuzz test-unit test-asan test-tsan test-fuzz bench clean

deps:
	@scripts/install-deps

build: deps
	cmake --preset default >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

play: build
	scripts/play

test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure
	$(MAKE) test-asan test-tsan test-fuzz

build-asan: deps
	cmake --preset asan >/dev/null
	cmake --build build-asan -j $(JOBS)

test-asan: build-asan
	ctest --test-dir build-asan -L unit -j $(JOBS) --output-on-failure

build-tsan: deps
	cmake --preset tsan >/dev/null
	cmake --build build-tsan -j $(JOBS) --target tsan_tests

test-tsan: build-tsan
	ctest --test-dir build-tsan -L tsan -j $(JOBS) --output-on-failure --no-tests=ignore

build-fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets

test-fuzz: build-fuzz
	ctest --test-dir build-fuzz -L fuzz -j $(JOBS) --output-on-failure --no-tests=ignore

bench: build
	scripts/bench

clean:
	rm -rf build build-asan build-tsan build-fuzz
