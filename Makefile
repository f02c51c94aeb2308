# The two commands of README.md, and the sanitizer pass that CI adds.
#   make run        install what is missing, build, start the game
#   make test       install what is missing, build everything, run every test (ctest)
#   make test-asan  the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   make test-tsan  the same under ThreadSanitizer
#   make bench      build and run the benchmarks
#   make win32      the 32-bit Windows program, cross-built with mingw-w64 into build-win32/
#   make wine-check that program under Wine on virtual X servers (scripts/wine_check.sh)
#   make install    the game and its tools under PREFIX (default /usr/local), below DESTDIR if set
#   make package    the Debian package, build/package/quorrbal_<version>_<arch>.deb
#   make win32-zip  the Windows zip, build-win32/package/quorrbal-<version>-win32.zip
BUILD ?= build
PREFIX ?= /usr/local
DESTDIR ?=
JOBS ?= 2
GENERATOR ?= Ninja
comma := ,
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PACKAGES := cmake ninja-build g++ clang pkg-config libsdl2-dev libgtest-dev libgmock-dev libbenchmark-dev \
            xvfb xauth xdotool imagemagick dpkg-dev lintian desktop-file-utils appstream man-db
# The cross build, and what runs its result: Wine's 32-bit half comes from the i386 architecture.
WIN32_PACKAGES := cmake ninja-build g++ g++-mingw-w64-i686-posix
WINE_PACKAGES := wine wine32:i386 xvfb xauth xdotool x11-utils imagemagick sox

.PHONY: deps deps-win32 deps-wine run test test-asan test-tsan bench win32 wine-check install package win32-zip clean
# What the install rules install (dist/CMakeLists.txt).
INSTALLED := quorrbal data_archive xmtool rartool s3minspect compose desktop_files

# install_missing(packages): apt-get installs those not installed yet. Another install holding
# the package lock is waited for (up to 5 minutes), not taken as a failure.
define install_missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  for try in $$(seq 30); do \
	    $(SUDO) apt-get update && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing && break; \
	    [ $$try = 30 ] && exit 1; echo "apt-get failed (another install running?): again in 10 s"; sleep 10; \
	  done; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))

deps-win32:
	$(call install_missing,$(WIN32_PACKAGES))

deps-wine:
	@dpkg --print-foreign-architectures | grep -qx i386 || $(SUDO) dpkg --add-architecture i386
	$(call install_missing,$(WINE_PACKAGES))

# build_in(dir, cache options[, target]) configures and builds one build directory.
define build_in
	cmake -S . -B $(1) -G $(GENERATOR) $(2)
	cmake --build $(1) -j$(JOBS) $(if $(3),--target $(3))
endef

# The game runs in the build folder: that is where it looks for ./tavoro.rar and writes ./debug.log.
run: deps
	$(call build_in,$(BUILD),,quorrbal data_archive)
	cd $(BUILD) && ./game/quorrbal

test: deps
	$(call build_in,$(BUILD),)
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-asan: deps
	$(call build_in,$(BUILD)-asan,-DQUORRBAL_SANITIZE=address$(comma)undefined -DQUORRBAL_BENCH=OFF)
	ctest --test-dir $(BUILD)-asan --output-on-failure -j$(JOBS)

test-tsan: deps
	$(call build_in,$(BUILD)-tsan,-DQUORRBAL_SANITIZE=thread -DQUORRBAL_BENCH=OFF)
	ctest --test-dir $(BUILD)-tsan --output-on-failure -j$(JOBS)

bench: deps
	$(call build_in,$(BUILD),)
	for b in $(BUILD)/bench/*_bench; do $$b; done

# The Windows program: the same sources and CMake, the toolchain file picks mingw-w64 (and with
# it the win32 back-end); no tests or benchmarks there (GoogleTest is not built for Windows).
# Its build tools (composer, archiver, icon writer) come from the native build when it has them.
win32: deps-win32
	$(call build_in,$(BUILD)-win32,-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DQUORRBAL_TESTS=OFF -DQUORRBAL_BENCH=OFF $(if $(wildcard $(BUILD)/tools/compose/compose),-DQUORRBAL_HOST_BUILD=$(abspath $(BUILD))))

# The Wine check starts the game from the unpacked zip.
wine-check: win32-zip deps-wine
	scripts/wine_check.sh $(BUILD)-win32

install: deps
	$(call build_in,$(BUILD),,$(INSTALLED))
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX) --strip

package: deps
	$(call build_in,$(BUILD),,$(INSTALLED))
	cd $(BUILD) && cpack -G DEB

win32-zip: win32
	cd $(BUILD)-win32 && cpack -G ZIP

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan $(BUILD)-win32
