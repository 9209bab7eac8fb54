# Lentiva: the two commands that matter are `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
TSAN_BUILD ?= build-tsan
BENCH_BUILD?= build-bench
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
ARGS       ?=
# Seconds per fuzz target: 20 for fuzz-run (CI), 600 for fuzz-long, unless set.
FUZZ_SECONDS ?=
PREFIX     ?= /usr/local

# Extra CMake settings, for example CMAKE_FLAGS=-DLENTIVA_WERROR=ON (as CI builds).
CMAKE_FLAGS ?=
# The formatter is pinned: another version formats some constructs differently.
CLANG_FORMAT ?= clang-format-14
CLANG_TIDY_RUNNER ?= run-clang-tidy-14
SOURCES = $(shell find src tests bench fuzz -name '*.h' -o -name '*.cpp')
# The tests that start threads: burn workers, the pool, its pause gate, the
# caller's port into the user-interface thread, the process status and the
# log's hand-over at shutdown.
TSAN_TESTS ?= ^(BurnTest|BusyWait|ThreadPoolTest|PauseGate|UIPortTest|ProcessTest)[A-Za-z]*\.|\.WorkerLogging

.PHONY: all deps configure build run test whole-test asan-test tsan-test bench fuzz fuzz-run fuzz-long format format-check tidy clean install package package-test

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/lentiva $(ARGS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Each test program once as one process, its tests in a random order, as a
# developer runs it: a test that leaves something behind for the next one
# fails here, where ctest's one process per test cannot see it.
whole-test: build
	@$(BUILD)/lentiva_core_tests --gtest_shuffle --gtest_brief=1
	@if [ -x $(BUILD)/lentiva_ui_tests ]; then \
	  QT_QPA_PLATFORM=offscreen $(BUILD)/lentiva_ui_tests --gtest_shuffle --gtest_brief=1; fi

# Installs under PREFIX (DESTDIR, when given, goes in front as usual).
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package lentiva_<version>_<arch>.deb in $(BUILD).
package: build
	@cd $(BUILD) && cpack -G DEB

# Builds the package and checks its contents and lintian's verdict.
package-test: build
	@scripts/package-test.sh $(BUILD)

# The core's tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
asan-test: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLENTIVA_SANITIZE=ON -DLENTIVA_BUILD_UI=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target lentiva_core_tests
	@ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -L core

# The threaded parts of the core once more under ThreadSanitizer.
tsan-test: deps
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLENTIVA_TSAN=ON -DLENTIVA_BUILD_UI=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target lentiva_core_tests
	@TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

# SHORT=1 runs fewer cases with shorter windows.
bench: deps
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DLENTIVA_BENCH=ON -DLENTIVA_TESTS=OFF >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@scripts/run-benchmarks.sh $(BENCH_BUILD) $(if $(SHORT),--short)

# Fuzz targets need clang's libFuzzer runtime.
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLENTIVA_FUZZ=ON -DLENTIVA_BUILD_UI=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz-run: fuzz
	@scripts/run-fuzzers.sh $(FUZZ_BUILD) $(or $(FUZZ_SECONDS),20)

# Outside CI: each target for ten minutes (or FUZZ_SECONDS).
fuzz-long: fuzz
	@scripts/run-fuzzers.sh $(FUZZ_BUILD) $(or $(FUZZ_SECONDS),600)

format:
	@$(CLANG_FORMAT) -i $(SOURCES)

format-check: deps
	@$(CLANG_FORMAT) --dry-run --Werror $(SOURCES)

# Whole-tree static analysis with the checks of .clang-tidy; slow, so not part of CI.
tidy: configure
	@$(CLANG_TIDY_RUNNER) -quiet -p $(BUILD) -j $(JOBS) '$(CURDIR)/src/.*\.cpp$$'

clean:
	@rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(TSAN_BUILD)
