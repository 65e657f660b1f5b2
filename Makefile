# Marelog3 build entry points.
#   make run    install what is missing, build, start the program
#   make test   the same for the sanitizer test build, then every test
#   make bench  optimised build and every benchmark program
#   make fuzz   clang libFuzzer build, each target for a bounded time
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 30
CMAKE_COMMON = -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

.PHONY: run build test test-build bench fuzz deps clean

# The program build uses clang (it compiles this tree faster than gcc) and no debug information;
# DEBUG=1 adds it. RUN_CXX=g++ picks another compiler.
RELEASE_TYPE = $(if $(DEBUG),RelWithDebInfo,Release)

deps:
	./scripts/install-deps

build: deps
	cxx="$(RUN_CXX)"; [ -n "$$cxx" ] || cxx=$$(command -v clang++ || command -v c++); \
	cmake -S . -B build/release $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=$(RELEASE_TYPE) -DMARELOG_TESTS=OFF \
	  -DMARELOG_BENCH=OFF -DMARELOG_FUZZ_DRIVERS=OFF -DCMAKE_CXX_COMPILER=$$cxx
	cmake --build build/release -j $(JOBS) --target marelog3

# The program's windows need a desktop session; say so before Qt aborts without one.
run: build
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ] && [ -z "$$QT_QPA_PLATFORM" ]; then \
	  echo "make run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set). Start it from a desktop" >&2; \
	  echo "session, or over ssh -X; the build is in build/release/marelog3. 'make test' needs no display." >&2; \
	  exit 1; fi
	./build/release/marelog3

# The test build treats every warning in our own files as an error. It uses clang when it is
# there (install-deps installs it): it compiles this tree in less time than gcc. TEST_CXX=g++
# picks another compiler.
test-build:
	./scripts/install-deps --test
	cxx="$(TEST_CXX)"; [ -n "$$cxx" ] || cxx=$$(command -v clang++ || command -v c++); \
	cmake -S . -B build/test $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DMARELOG_SANITIZE=ON \
	  -DMARELOG_WERROR=ON -DCMAKE_CXX_COMPILER=$$cxx
	cmake --build build/test -j $(JOBS)

test: test-build
	cd build/test && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 300

bench:
	./scripts/install-deps --bench
	cmake -S . -B build/bench $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DMARELOG_TESTS=OFF -DMARELOG_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	@set -e; for b in build/bench/bench/bench_*; do echo "== $$b"; $$b; done

fuzz:
	./scripts/install-deps --fuzz
	CXX=clang++ cmake -S . -B build/fuzz $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARELOG_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS)
	@set -e; for f in build/fuzz/fuzz/fuzz_*; do echo "== $$f"; \
	  mkdir -p build/fuzz/corpus/$$(basename $$f); \
	  seeds=fuzz/corpus/$$(basename $$f); [ -d $$seeds ] || seeds=; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 build/fuzz/corpus/$$(basename $$f) $$seeds; done

clean:
	rm -rf build
