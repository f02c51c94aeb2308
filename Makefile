# The two commands of README.md, and the sanitizer pass that CI adds.
#   make run        install what is missing, build, start the game
#   make test       install what is missing, build everything, run every test (ctest)
#   make test-asan  the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   make test-tsan  the same under ThreadSanitizer
#   make bench      build and run the benchmarks
BUILD ?= build
JOBS ?= 2
GENERATOR ?= Ninja
comma := ,
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PACKAGES := cmake ninja-build g++ clang pkg-config libsdl2-dev libgtest-dev libgmock-dev libbenchmark-dev \
            xvfb xauth xdotool imagemagick

.PHONY: deps run test test-asan test-tsan bench clean

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  $(SUDO) apt-get update && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

# build_in(dir, cache options[, target]) configures and builds one build directory.
define build_in
	cmake -S . -B $(1) -G $(GENERATOR) $(2)
	cmake --build $(1) -j$(JOBS) $(if $(3),--target $(3))
endef

# The game runs in the build folder: that is where it looks for ./tavoro.rar and writes ./debug.log.
run: deps
	$(call build_in,$(BUILD),,quorrbal)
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

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan
