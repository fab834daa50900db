# Set-up on a fresh machine: `make run` builds the programs and runs the
# bundled example deck; `make test` builds everything (programs, companion
# and tests) and runs the whole test suite.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all build run test bench asan clean

all: build

build:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Builds only the two programs (not the tests), runs the example deck and
# writes the report, the exported motion and the report page under
# $(BUILD_DIR)/example/.
run:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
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

clean:
	rm -rf $(BUILD_DIR) build-asan
