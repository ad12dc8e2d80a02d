# Two commands: `make run` and `make test`. Both install what the machine lacks first.
SHELL := /bin/bash
JOBS ?= $(shell nproc)

PACKAGES := cmake g++ make pkg-config zlib1g-dev libgtest-dev libbenchmark-dev libpng-dev \
            libsdl2-dev libxmp-dev xfonts-terminus-dos console-data clang libclang-rt-14-dev \
            dosbox nasm xvfb xdotool imagemagick
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: setup build build-asan build-fuzz run test sample clean

setup:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -q && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	fi

build: setup
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j $(JOBS)

build-asan: setup
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVORX_SANITIZE=ON -DVORX_BENCH=OFF >/dev/null
	cmake --build build-asan -j $(JOBS)

build-fuzz: setup
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORX_SANITIZE=ON -DVORX_FUZZ=ON -DVORX_BENCH=OFF -DVORX_TESTS=OFF >/dev/null
	cmake --build build-fuzz -j $(JOBS)

test: build build-asan build-fuzz
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)
	tools/run_fuzzers build-fuzz 30

run: build
	tools/run_reader build

clean:
	rm -rf build build-asan build-fuzz
