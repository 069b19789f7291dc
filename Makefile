# Plumvale: make run | make test | make bench
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup web native build run test test-native test-web test-e2e bench clean

setup:
	@bash scripts/setup.sh

web: setup
	@bash scripts/build-web.sh

native: web
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

build: native

run: build
	./$(BUILD)/plumvale

test: build
	@bash scripts/run-tests.sh $(BUILD)

test-native: build
	@bash scripts/run-tests.sh $(BUILD) native

test-web: setup
	@bash scripts/run-tests.sh $(BUILD) web

test-e2e: build
	@bash scripts/run-tests.sh $(BUILD) e2e

bench: build
	@bash scripts/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) web/dist
