# Lentiva: the two commands that matter are `make run` and `make test`. Both
# install what they need on a fresh machine: `make`, `make run` and `make
# install` what building needs, `make test` (and CI) also the test tools
# (scripts/install-deps.sh).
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
DESTDIR    ?=
# What running and installing need: the program and the files installed with
# it (not the test suites).
PROGRAM_TARGETS = lentiva lentiva_install_files
# A value for the shell in single quotes, whatever it holds (blanks, quotes).
quote = '$(subst ','\'',$(1))'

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

.PHONY: all deps package-deps test-deps configure build program run test whole-test asan-test tsan-test bench fuzz fuzz-run fuzz-long format format-check tidy clean install package package-test

all: build

deps:
	@scripts/install-deps.sh build

package-deps:
	@scripts/install-deps.sh package

test-deps:
	@scripts/install-deps.sh test

configure: deps
	@cmake -S . -B $(call quote,$(BUILD)) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

# Everything configured: the program, and the test suites when their tools
# are installed.
build: configure
	@cmake --build $(call quote,$(BUILD)) -j $(JOBS)

program: configure
	@cmake --build $(call quote,$(BUILD)) -j $(JOBS) --target $(PROGRAM_TARGETS)

run: program
	@$(call quote,$(BUILD)/lentiva) $(ARGS)

test: test-deps
	@$(MAKE) --no-print-directory build
	@ctest --test-dir $(call quote,$(BUILD)) --output-on-failure -j $(JOBS)

# Each test program once as one process, its tests in a random order, as a
# developer runs it: a test that leaves something behind for the next one
# fails here, where ctest's one process per test cannot see it.
whole-test: test-deps
	@$(MAKE) --no-print-directory build
	@$(call quote,$(BUILD)/lentiva_core_tests) --gtest_shuffle --gtest_brief=1
	@if [ -x $(call quote,$(BUILD)/lentiva_ui_tests) ]; then \
	  QT_QPA_PLATFORM=offscreen $(call quote,$(BUILD)/lentiva_ui_tests) --gtest_shuffle --gtest_brief=1; fi

# Installs the program under PREFIX (DESTDIR, when given, goes in front as
# usual); either may hold blanks.
install: program
	@DESTDIR=$(call quote,$(DESTDIR)) cmake --install $(call quote,$(BUILD)) --prefix $(call quote,$(PREFIX))

# The Debian package lentiva_<version>_<arch>.deb in $(BUILD).
package: package-deps program
	@cd $(call quote,$(BUILD)) && cpack -G DEB

# Builds the package and checks its contents, its metadata and lintian's
# verdict (warnings count as failures).
package-test: package-deps program
	@scripts/package-test.sh $(call quote,$(BUILD))

# The core's tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
asan-test: test-deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLENTIVA_SANITIZE=ON -DLENTIVA_BUILD_UI=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target lentiva_core_tests
	@ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -L core

# The threaded parts of the core once more under ThreadSanitizer.
tsan-test: test-deps
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLENTIVA_TSAN=ON -DLENTIVA_BUILD_UI=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target lentiva_core_tests
	@TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

# SHORT=1 runs fewer cases with shorter windows.
bench: test-deps
	@cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DLENTIVA_BENCH=ON -DLENTIVA_TESTS=OFF >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@scripts/run-benchmarks.sh $(BENCH_BUILD) $(if $(SHORT),--short)

# Fuzz targets need clang's libFuzzer runtime.
fuzz: test-deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLENTIVA_FUZZ=ON -DLENTIVA_BUILD_UI=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz-run: fuzz
	@scripts/run-fuzzers.sh $(FUZZ_BUILD) $(or $(FUZZ_SECONDS),20)

# Outside CI: each target for ten minutes (or FUZZ_SECONDS).
fuzz-long: fuzz
	@scripts/run-fuzzers.sh $(FUZZ_BUILD) $(or $(FUZZ_SECONDS),600)

format:
	@$(CLANG_FORMAT) -i $(SOURCES)

format-check: test-deps
	@$(CLANG_FORMAT) --dry-run --Werror $(SOURCES)

# Whole-tree static analysis with the checks of .clang-tidy; slow, so not part of CI.
tidy: test-deps configure
	@$(CLANG_TIDY_RUNNER) -quiet -p $(BUILD) -j $(JOBS) '$(CURDIR)/src/.*\.cpp$$'

clean:
	@rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(TSAN_BUILD)
