# Two commands: `make run` and `make test`. Both install what the machine lacks first.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# --- Packages -------------------------------------------------------------------------------
# What building and running the reader, the kit and the sample magazine need (`make run`).
RUN_PACKAGES := cmake g++ make pkg-config zlib1g-dev libpng-dev libdeflate-dev libsdl2-dev libxmp-dev \
                xfonts-terminus-dos console-data
# A magazine read in place from a zip.
RUN_PACKAGES += libzip-dev
# The kit's typesetting (libhyphen and the Polish patterns) and its pictures of many colours
# (libimagequant: dithering, proposed palettes).
RUN_PACKAGES += libhyphen-dev hyphen-pl libimagequant-dev
# The kit's live preview server (vorxkit serve).
RUN_PACKAGES += libcpp-httplib-dev
# What the tests, benchmarks, fuzz targets and the package check add (`make test`).
TEST_PACKAGES := libgtest-dev libbenchmark-dev clang libclang-rt-14-dev dosbox nasm xvfb xdotool \
                 imagemagick
# The style check (tools/check_format, a test) runs Debian's clang-format 14.
TEST_PACKAGES += clang-format-14
# The kit's font tests make a PCF font of their own from a BDF one (bdftopcf).
TEST_PACKAGES += xfonts-utils
# The kit's export tests check its pages with an HTML checker (tidy).
TEST_PACKAGES += tidy
# What `make deb` adds: debhelper builds the package (its Build-Depends are the packages above
# and these), rsvg-convert draws the icons, dpkg-shlibdeps declares the dependencies; lintian,
# desktop-file-validate and appstreamcli check the result.
DEB_PACKAGES := dpkg-dev file debhelper librsvg2-bin lintian desktop-file-utils appstream
# What `make install` adds: the icon's pictures are drawn with rsvg-convert.
INSTALL_PACKAGES := librsvg2-bin
PACKAGES = $(RUN_PACKAGES) $(TEST_PACKAGES) $(DEB_PACKAGES) $(INSTALL_PACKAGES)

# Installs the packages named in $(1) that are missing, naming them first; apt-get's own output
# goes to $(2) when given.
define install_missing
@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  log="$(2)"; \
	  if [ -n "$$log" ]; then \
	    mkdir -p "$$(dirname "$$log")"; \
	    { $(SUDO) apt-get update -q && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; } >"$$log" 2>&1 \
	      || { echo "Installing failed: see $$log"; exit 1; }; \
	  else \
	    $(SUDO) apt-get update -q && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	  fi; \
	fi
endef

.PHONY: format setup-web web web-run test-web bench-web bench-shelf bench-window setup setup-run setup-deb setup-install build build-asan build-fuzz run test sample clean install deb test-deb test-deb-clean

setup:
	$(call install_missing,$(PACKAGES))

setup-run:
	$(call install_missing,$(RUN_PACKAGES),build/setup.log)

setup-deb: setup-run
	$(call install_missing,$(DEB_PACKAGES))

# --- npm modules kept in build-web/ ---------------------------------------------------------
# The web tests' (playwright-core, driving Debian's chromium), pinned by tests/host/web's lockfile;
# the static server's (serve-static, compression), pinned by tools/web's; the shelf's search
# library (vorxkit site), pinned by src/kit/site/page's, copied into the web build.
WEB_NODE := build-web/node
WEB_SERVE_NODE := build-web/node-serve
WEB_NODE_PATH := $(CURDIR)/$(WEB_SERVE_NODE)/node_modules:$(CURDIR)/$(WEB_NODE)/node_modules
SEARCH_NODE := build-web/search-node

# --- Builds -----------------------------------------------------------------------------------
# The project's own builds stop at any warning (VORX_WERROR); a packager's build does not.
build: setup
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORX_WERROR=ON -DVORX_TESTS=ON -DVORX_BENCH=ON >/dev/null
	cmake --build build -j $(JOBS)

build-asan: setup
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVORX_WERROR=ON -DVORX_SANITIZE=ON -DVORX_BENCH=OFF >/dev/null
	cmake --build build-asan -j $(JOBS)

build-fuzz: setup
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORX_WERROR=ON -DVORX_SANITIZE=ON -DVORX_FUZZ=ON -DVORX_BENCH=OFF -DVORX_TESTS=OFF >/dev/null
	cmake --build build-fuzz -j $(JOBS)

test: build build-asan build-fuzz deb $(WEB_NODE)/installed $(WEB_SERVE_NODE)/installed
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)
	tools/run_fuzzers build-fuzz 30
	NODE_PATH=$(WEB_NODE_PATH) tools/check_package build
	tools/test_deb build
	$(MAKE) --no-print-directory test-web

# --- make run: the reader, the kit and the sample magazine, quietly ---------------------------
# A build folder made here leaves the tests and benchmarks out (`make test` turns them on); one
# that exists already keeps its settings, and only the three targets are built in it.
RUN_LOG := build/make-run.log
READER_TARGETS := vorx vorxkit sample
configure_reader = [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORX_TESTS=OFF -DVORX_BENCH=OFF

run: setup-run
	@echo "Building the reader, the kit and the sample magazine in build/"
	@mkdir -p build; : >$(RUN_LOG); \
	{ $(configure_reader) && cmake --build build -j $(JOBS) --target $(READER_TARGETS); } >>$(RUN_LOG) 2>&1 \
	  || { echo "The build failed: its whole output is in $(RUN_LOG)"; exit 1; }
	@tools/run_reader build

# --- Installing, and the Debian package -------------------------------------------------------
# `make install PREFIX=/usr/local DESTDIR=`: the reader, the kit, their manual pages, the sample
# magazine (share/vorx/sample), the desktop entry, its icons and AppStream metadata, bash completion;
# and the browser's reader (share/vorx/web) when `make web` has made build-web/www.
PREFIX ?= /usr/local
WEB_SITE = $(if $(wildcard build-web/www/index.html),$(CURDIR)/build-web/www)

setup-install: setup-run
	$(call install_missing,$(INSTALL_PACKAGES))

# cmake runs again: it finds rsvg-convert also when it came after the build folder, and the web site.
install: setup-install
	$(configure_reader) >/dev/null
	cmake build -DVORX_WEB_SITE="$(WEB_SITE)" >/dev/null
	cmake --build build -j $(JOBS) --target $(READER_TARGETS) icons
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# The Debian packages of the same, as Debian builds them: debhelper (debian/) with the
# distribution's flags, on a copy of the tree in build/pkg/ made with git archive (the tracked
# files as they stand, changes not yet committed included), so that its clean step never touches
# the checkout. dpkg-buildpackage makes the source package from it (dpkg-source -b) and the two
# binary ones: vorx (the reader, the kit, the sample) and vorx-web (the browser's reader, built
# with emscripten as `make web` builds it, its slow parts kept in build-web/ for both).
# The packages go to build/ (vorx_VERSION.dsc and .tar.xz, vorx_VERSION_ARCH.deb,
# vorx-web_VERSION_all.deb), the build's output to build/pkg/build.log.
PKG_DIR := build/pkg

deb: setup-deb setup-web $(SEARCH_NODE)/installed
	rm -rf $(PKG_DIR) build/vorx_*.deb build/vorx-web_*.deb build/vorx_*.dsc build/vorx_*.tar.xz
	mkdir -p $(PKG_DIR)/vorx
	tree=$$(git stash create); git archive --format=tar "$${tree:-HEAD}" | tar -x -C $(PKG_DIR)/vorx
	cd $(PKG_DIR)/vorx && VORX_WEB_CACHE=$(CURDIR)/build-web DEB_BUILD_OPTIONS="parallel=$(JOBS)" \
	  dpkg-buildpackage -us -uc >../build.log 2>&1 \
	  || { tail -n 30 ../build.log; echo "The package's build failed: its whole output is in $(PKG_DIR)/build.log"; exit 1; }
	cp $(PKG_DIR)/vorx_*.deb $(PKG_DIR)/vorx-web_*.deb $(PKG_DIR)/*.dsc $(PKG_DIR)/*.tar.xz build/
	@ls build/*.deb build/*.dsc

# The packages' checks (tools/check_package): lintian on the source package and both binary ones
# (no error, no warning), the desktop entry and the AppStream metadata validated, the packages
# unpacked into a scratch root where the installed kit makes, builds, previews, exports and
# shelves magazines, and the shelf is read in Chromium; then (tools/test_deb) installed on this
# machine, the installed reader run (as another user and as root, the installed files unchanged
# after), removed again.
test-deb: deb $(WEB_NODE)/installed $(WEB_SERVE_NODE)/installed
	NODE_PATH=$(WEB_NODE_PATH) tools/check_package build
	tools/test_deb build

# The same in a clean Debian 12 made with debootstrap (needs the Debian archive; not in `make test`).
test-deb-clean: deb
	$(call install_missing,debootstrap)
	$(SUDO) tools/test_deb_clean_root build

# --- The reader in a browser page (build-web/), and its test in Chromium ----------------------
# emscripten builds the page; libxmp for it and emscripten's system libraries are built once into
# build-web/ and kept there. The test drives Debian's chromium with playwright-core from npm.
WEB_PACKAGES := emscripten chromium dpkg-dev
# Node.js and npm from Debian where the machine has none (a Node.js from elsewhere, with its own
# npm, is left as it is).
WEB_PACKAGES += $(shell command -v node >/dev/null || echo nodejs) $(shell command -v npm >/dev/null || echo npm)

setup-web:
	$(call install_missing,$(WEB_PACKAGES))

# The shelf's search library (vorxkit site), from npm as its lockfile pins it, kept in the build
# tree and copied into the web build; never fetched when a page runs.
SEARCH_PAGE := src/kit/site/page

$(SEARCH_NODE)/installed: $(SEARCH_PAGE)/package.json $(SEARCH_PAGE)/package-lock.json
	$(call npm_install,$(SEARCH_PAGE),$(SEARCH_NODE))

web: setup-run setup-web $(WEB_SERVE_NODE)/installed $(SEARCH_NODE)/installed
	@mkdir -p build
	$(configure_reader) >/dev/null
	cmake --build build -j $(JOBS) --target $(READER_TARGETS)
	tools/web/build_web build-web build $(JOBS)

web-run: web
	NODE_PATH=$(CURDIR)/$(WEB_SERVE_NODE)/node_modules node tools/web/serve.js build-web

# npm modules installed as their lockfile pins them: $(1) the folder with package.json and
# package-lock.json, $(2) where they go.
define npm_install
	rm -rf $(2) && mkdir -p $(2)
	cp $(1)/package.json $(1)/package-lock.json $(2)/
	cd $(2) && npm ci --no-audit --no-fund --loglevel=error
	touch $(2)/installed
endef

$(WEB_SERVE_NODE)/installed: tools/web/package.json tools/web/package-lock.json
	$(call npm_install,tools/web,$(WEB_SERVE_NODE))

$(WEB_NODE)/installed: tests/host/web/package.json tests/host/web/package-lock.json
	$(call npm_install,tests/host/web,$(WEB_NODE))

# The headless readers the tests run keep their places in the build tree, not the user's.
test-web: export XDG_STATE_HOME := $(CURDIR)/build-web/test-state
test-web: web $(WEB_NODE)/installed
	NODE_PATH=$(WEB_NODE_PATH) node tests/host/web/serve_test.js
	node tests/host/web/zip_test.js
	NODE_PATH=$(WEB_NODE_PATH) node tests/host/web/reader_test.js build-web build
	NODE_PATH=$(WEB_NODE_PATH) node tests/host/web/touch_test.js build-web build
	NODE_PATH=$(WEB_NODE_PATH) node tests/host/web/phone_test.js build-web build
	NODE_PATH=$(WEB_NODE_PATH) node tests/host/web/offline_test.js build-web build
	NODE_PATH=$(WEB_NODE_PATH) node tests/host/web/place_test.js build-web build
	NODE_PATH=$(WEB_NODE_PATH) node tests/kit/site/shelf_test.js build-web/www build
	NODE_PATH=$(WEB_NODE_PATH) node tests/kit/serve/serve_test.js build-web/www build

# The page's figures (docs/performance.md): transfer size, first title, idle CPU, keys at
# random moments to the picture (median, 90th percentile), page turns against the clock.
bench-web: web $(WEB_NODE)/installed
	NODE_PATH=$(WEB_NODE_PATH) node bench/web_page.js build-web

# The shelf at an archive's size (docs/performance.md): synthetic issues made into a shelf, one
# added, searched in Chromium; ISSUES=10000 for the larger one.
ISSUES ?= 1000
bench-shelf: web $(WEB_NODE)/installed
	NODE_PATH=$(WEB_NODE_PATH) node bench/shelf_site.js build build-web/www $(ISSUES) $(JOBS)

# The live preview's save-to-picture time on the sample's source (docs/performance.md).
.PHONY: bench-serve
bench-serve: web $(WEB_NODE)/installed
	NODE_PATH=$(WEB_NODE_PATH) node bench/kit_serve.js build-web/www build

# The window host's CPU under a virtual X display (Xvfb), and the X server's: the titles, the
# contents waiting, ten page turns; keys at random moments to the window's pixels (median, 90th
# percentile); in a 1280x960 window and in one of 1920x1080.
bench-window: build
	node bench/window_host.js build

# Rewrites every C++ file in the tree's style (.clang-format); the tests check it.
format:
	git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format-14 -i

clean:
	rm -rf build build-asan build-fuzz build-web
