# Set-up on a fresh machine: `make run` builds the programs and runs the
# bundled example deck; `make test` builds everything (programs, companion
# and tests) and runs the whole test suite.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all build run test bench asan clang compare-compilers fuzz clean

all: build

build:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DSYNTHOSEIS_BUILD_TESTS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Builds only the two programs (not the tests, so GoogleTest is not
# needed), runs the example deck and writes the report, the exported motion
# and the report page under $(BUILD_DIR)/example/.
run:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DSYNTHOSEIS_BUILD_TESTS=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS) --target synthoseis synthoseis-kit
	tools/run-example.sh $(BUILD_DIR)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: build
	./$(BUILD_DIR)/bench/synthoseis_bench

# The test suite under AddressSanitizer and UndefinedBehaviorSanitizer.
asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSYNTHOSEIS_SANITIZE=ON -DSYNTHOSEIS_BUILD_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# The program built with clang (no tests, no benchmarks): only what the
# comparison of the two compilers' reports needs.
clang:
	CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release \
	  -DSYNTHOSEIS_BUILD_TESTS=OFF -DSYNTHOSEIS_BUILD_BENCH=OFF
	cmake --build build-clang -j $(JOBS) --target synthoseis

# Every whole-run deck case through the gcc and the clang builds: the same
# report, standard error and exit status from both, and the expected ones.
compare-compilers: build clang
	tools/compare_builds.sh $(BUILD_DIR)/synthoseis build-clang/synthoseis

# The fuzz targets with libFuzzer and the sanitizers (clang).
fuzz:
	fuzz/build.sh build-fuzz

clean:
	rm -rf $(BUILD_DIR) build-asan build-clang build-fuzz
