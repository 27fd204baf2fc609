# For those who have make: the same targets as ./build.sh (which the quick start uses,
# because a bare machine has no make yet).
#   make demo   prints the built-in test picture to a printer file on the default settings
#   make check  builds everything and runs all tests
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
export BUILD CMAKE_FLAGS JOBS

.PHONY: demo check build setup configure

setup:
	@./scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build:
	@./build.sh build

demo:
	@./build.sh demo

check:
	@./build.sh check
