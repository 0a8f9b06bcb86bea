# Shortcuts over CMake: `make run` builds the programs (not the tests) and runs the main demo,
# `make test` builds everything and runs the whole test suite.
BUILD ?= build
JOBS ?= $(shell nproc)
# Many tests spend their time waiting (locks held for seconds, keys replayed at their pace), so
# twice as many run at once as there are processors.
TEST_JOBS ?= $(shell echo $$(( 2 * $$(nproc) )))
# CMake's own make runs below this one: keep its output free of "Entering directory" lines.
MAKEFLAGS += --no-print-directory

.PHONY: all configure programs run test clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	cmake -S . -B $(BUILD)

programs: configure
	cmake --build $(BUILD) --target programs -j $(JOBS)

run: programs
	$(BUILD)/bin/schedsim < examples/tasks.txt

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

clean:
	rm -rf $(BUILD)
