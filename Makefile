# Set-up on a fresh machine: `make run` builds and runs the bundled example
# deck; `make test` builds and runs the whole test suite.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all build run test bench asan clean

all: build

build:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/synthoseis < examples/design-spectrum.deck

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
