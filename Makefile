# For those who have make: the same targets as ./build.sh (which the quick start uses,
# because a bare machine has no make yet).
#   make demo   prints the built-in test picture to a printer file on the default settings
#   make check  builds everything and runs all tests
# Installing and packaging:
#   make install [PREFIX=/usr/local] [DESTDIR=]   module, host, CUPS filter and PPD, documents
#   make deb                                      the Debian package, in build-deb/
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
DEMO_HOME ?= $(CURDIR)/out/demo-home
PREFIX ?= /usr/local
DESTDIR ?=
DEB_BUILD ?= build-deb
export BUILD CMAKE_FLAGS JOBS

.PHONY: demo check build setup configure install deb

setup:
	@./scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build:
	@./build.sh build

demo:
	@./build.sh demo

check: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The install prefix is compiled into the filter and cups-setup (where the installed pieces
# are), so the build is configured for it first.
install: setup
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@DESTDIR=$(DESTDIR) cmake --install $(BUILD)

# A release build of what the package holds, installed below /usr.
deb: setup
	@cmake -S . -B $(DEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
	@cmake --build $(DEB_BUILD) -j $(JOBS) --target zezivo
	@cd $(DEB_BUILD) && cpack -G DEB
export BUILD CMAKE_FLAGS JOBS
