# make run   - set up, build and start STAVIT
# make test  - set up, build and run every test
# make bench - build and run the benchmarks
BUILD ?= build
PACKAGES := g++ cmake pkg-config libncurses-dev libsdl2-dev libadplug-dev libbinio-dev \
            libgtest-dev libbenchmark-dev tmux
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all run test bench deps configure build clean

all: build

deps:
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
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD)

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

clean:
	rm -rf $(BUILD)
