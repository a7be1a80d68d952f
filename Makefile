# The front door: each journey installs what is missing, then lets CMake do the work.
PRESET ?= default
BUILD_DIR := build
PROGRAM := $(BUILD_DIR)/bin/ombrelix

.PHONY: all deps build run test clean

all: build

deps:
	@./scripts/install-deps

build: deps
	@[ -f $(BUILD_DIR)/build.ninja ] || cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

# The project's own speech command stands in only where the system has no `say`.
run: build
	@if command -v say >/dev/null 2>&1; then exec $(PROGRAM); \
	else PATH="$(CURDIR)/$(BUILD_DIR)/bin:$$PATH" exec $(PROGRAM); fi

test: build
	ctest --preset $(PRESET)

clean:
	rm -rf $(BUILD_DIR)
