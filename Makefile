# Shortcuts over CMake: `make run` builds everything and runs the main demo, `make test` runs
# the whole test suite.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all run test clean

all:
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)

run: all
	$(BUILD)/bin/schedsim < examples/tasks.txt

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
