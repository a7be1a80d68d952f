# SPDX-FileCopyrightText: 2026 Ombrelix developers <developers@ombrelix.org>
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The front door: each journey installs what is missing, then lets CMake do the work.
PRESET ?= default
BUILD_DIR := $(if $(filter default,$(PRESET)),build,build-$(PRESET))
# On macOS the program is an application bundle.
ifeq ($(shell uname -s),Darwin)
PROGRAM := $(BUILD_DIR)/bin/ombrelix.app/Contents/MacOS/ombrelix
else
PROGRAM := $(BUILD_DIR)/bin/ombrelix
endif

.PHONY: all deps dev-deps build run test screen-reader-test sound-test desktop-test x11-test sanitized monkey fuzz lint bench install package deb-check clean

all: build

deps:
	@./scripts/install-deps

dev-deps:
	@./scripts/install-deps dev

build: deps
	@[ -f $(BUILD_DIR)/build.ninja ] || cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

# The project's own speech command stands in only where the system has no `say`.
run: build
	@if command -v say >/dev/null 2>&1; then exec $(PROGRAM); \
	else PATH="$(CURDIR)/$(BUILD_DIR)/bin:$$PATH" exec $(PROGRAM); fi

test: build
	ctest --preset $(PRESET)

# The program read by Orca, a real screen reader, on servers of the test's own (Linux only).
screen-reader-test: build
	@./scripts/install-deps screen-reader
	ctest --preset screen-reader

# The speech command heard through the release's own sound server, started by the test (Linux only).
sound-test: build
	@./scripts/install-deps sound
	ctest --preset sound

# The program under GNOME Shell and KWin, each on servers of the test's own, and under seven X11
# window managers, each on an Xvfb of its own (Linux only). DESKTOP_FILTER, a regular expression, runs only
# the suites it names: make desktop-test DESKTOP_FILTER=lupa, the magnifiers' alone.
desktop-test: build
	@./scripts/install-deps desktop
	ctest --preset desktop $(if $(DESKTOP_FILTER),-R '$(DESKTOP_FILTER)')

# The X11 window managers' part of desktop-test alone.
x11-test: build
	@./scripts/install-deps desktop
	ctest --preset x11

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitized:
	$(MAKE) test PRESET=sanitized

# Seeded random input on the window, under the sanitizers, for MONKEY_SECONDS with a new seed each run.
# SEED gives the seed; MONKEY_EVENTS runs that many events instead, and so replays a run exactly;
# MONKEY_WITHOUT leaves kinds of event out: key, text, paste, mouse, double-click, drag, wheel, zoom,
# send, resize, hide, speech, input-method, accessibility, close.
MONKEY_SECONDS ?= 60
monkey:
	$(MAKE) build PRESET=sanitized
	OMBRELIX_SEMENTE="$(SEED)" OMBRELIX_MACACO_SEGUNDOS="$(MONKEY_SECONDS)" OMBRELIX_MACACO_EVENTOS="$(MONKEY_EVENTS)" \
	OMBRELIX_MACACO_SEM="$(MONKEY_WITHOUT)" \
		ctest --preset sanitized -R '^tst_macaco$$' --verbose \
		--timeout $$(($(MONKEY_SECONDS) + $(if $(MONKEY_EVENTS),$(MONKEY_EVENTS),0) + 600))

# Fuzzes the reply engine for FUZZ_SECONDS, starting from the seeds in fuzz/semente.
FUZZ_SECONDS ?= 60
fuzz: dev-deps
	@[ -f build-fuzz/build.ninja ] || cmake --preset fuzz
	cmake --build --preset fuzz
	@mkdir -p build-fuzz/corpus
	build-fuzz/bin/fuzz_respostas -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 build-fuzz/corpus fuzz/semente

# Installs under PREFIX (DESTDIR is honoured too).
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The Debian source package and the .deb built from it on this system, in build/debian (Linux).
package: dev-deps
	./scripts/debian-package --binary

# Debian's gates on the source package: sbuild, lintian and autopkgtest on each release of SUITES,
# reprotest and piuparts on those of DEB_CHECK_FULL too (Linux; see scripts/deb-check --help).
SUITES ?=
deb-check:
	@./scripts/install-deps deb-check
	./scripts/deb-check $(SUITES)

# Figures of speed and memory, under an X server of its own, and the speech command's first sound through
# a sound server of its own. BENCH_FILTER, a regular expression, measures only the benchmarks it names,
# and not the start-up: make bench BENCH_FILTER=disposicao, or BENCH_FILTER=first_sound, or BENCH_FILTER=tk
# for the transcript beside a Tk text widget
bench: dev-deps build
	@./scripts/install-deps sound
	@# The benchmarks are configured only where their library is, which dev-deps may have just installed.
	@cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) --target ombrelix_bench
	xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" $(BUILD_DIR)/bin/ombrelix_bench $(PROGRAM) \
		$(if $(BENCH_FILTER),--benchmark_filter='$(BENCH_FILTER)')

# The format check and clang-tidy, over every source of the project, and the manual page's lint.
# OMBRELIX_LINT_CACHE names a folder where clang-tidy's passes are kept, so that a source it passed
# before, with all it includes, is not checked again (scripts/clang-tidy-cached).
SOURCES = $(wildcard src/*.cpp src/*.h say/*.cpp say/*.h fuzz/*.cpp bench/*.cpp) $(sort $(shell find tests -name "*.cpp" -o -name "*.h" -o -name "*.c"))
lint: dev-deps build
	@# Configured again, for the benchmark's compile commands: a build configured before the development
	@# packages came has none, and clang-tidy would check bench/ with commands guessed from other files.
	cmake --preset $(PRESET) >/dev/null
	clang-format --dry-run --Werror $(SOURCES)
	mandoc -Tlint -W style docs/ombrelix.1
	scripts/clang-tidy-cached $(BUILD_DIR) $(abspath $(filter %.cpp,$(SOURCES))) >$(BUILD_DIR)/clang-tidy.log 2>&1 \
		|| { grep -E 'warning:|error:' $(BUILD_DIR)/clang-tidy.log || tail -n 40 $(BUILD_DIR)/clang-tidy.log; exit 1; }

clean:
	rm -rf build build-*
