# make run   - set up, build and start STAVIT
# make test  - set up, build and run every test
# make bench - build and run the benchmarks
# make fuzz  - build the fuzz targets with clang and run each for FUZZ_SECONDS
# make test SANITIZE=1 - the tests built with AddressSanitizer and UBSan
# make install [PREFIX=/usr/local] [DESTDIR=] - the program, its man page and desktop entry
BUILD ?= build
PREFIX ?= /usr/local
PACKAGES := g++ cmake pkg-config libncurses-dev libsdl2-dev libadplug-dev libbinio-dev \
            libgtest-dev libbenchmark-dev tmux midicsv time libpugixml-dev libzip-dev libxml2-utils
FUZZ_PACKAGES := clang libclang-rt-dev
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
CONFIGURE_FLAGS :=
ifeq ($(SANITIZE),1)
BUILD := build-sanitize
CONFIGURE_FLAGS := -DSTAVIT_SANITIZE=ON
endif

.PHONY: all run test bench deps install-missing configure build install clean fuzz

all: build

deps:
	@$(MAKE) --no-print-directory install-missing PACKAGES="$(PACKAGES)"

# Installs the missing ones of PACKAGES, or says how.
install-missing:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then \
	    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "Missing packages. Install them with:"; \
	    echo "  sudo apt-get install$$missing"; exit 1; \
	  fi; \
	fi

configure: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) $(CONFIGURE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the program itself, so that starting it does not wait for the tests.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target stavit
	./$(BUILD)/stavit

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@if [ -x $(BUILD)/stavit_bench ]; then ./$(BUILD)/stavit_bench; else echo "no benchmarks built"; fi

fuzz: deps
	@$(MAKE) --no-print-directory install-missing PACKAGES="$(FUZZ_PACKAGES)"
	@[ -f $(FUZZ_BUILD)/CMakeCache.txt ] || \
	  cmake -S . -B $(FUZZ_BUILD) -DSTAVIT_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz
	bash tests/fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

install: configure
	cmake --build $(BUILD) -j $(JOBS) --target stavit
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD) build-sanitize $(FUZZ_BUILD)
