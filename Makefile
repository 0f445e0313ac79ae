# Set-up, build, run and test. `make run` and `make test` install what is missing first.
JOBS ?= $(shell nproc)
RELEASE := build/release
TEST := build/test
BENCH := build/bench

.PHONY: all setup release run test test-build bench fuzz format clean package

all: release

setup:
	@bash scripts/setup.sh

release: setup
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(RELEASE) -j$(JOBS)

run: release
	$(RELEASE)/emu_voza7d --root $(CURDIR)

# Everything is built with clang. One sanitizer build (clang, AddressSanitizer and UndefinedBehaviorSanitizer) holds the unit
# tests, the scenarios, the window test and short fuzz runs.
test-build: setup
	cmake -S . -B $(TEST) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
	  -DQV_TESTS=ON -DQV_SANITIZE=ON -DQV_FUZZ=ON
	cmake --build $(TEST) -j$(JOBS)

test: test-build
	cd $(TEST) && ctest --output-on-failure -j$(JOBS) --timeout 300

# A Debian package of the release build (build/release/quorvanta_*.deb).
package: release
	cd $(RELEASE) && cpack

bench: setup
	cmake -S . -B $(BENCH) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DQV_BENCH=ON
	cmake --build $(BENCH) -j$(JOBS)
	bash bench/run.sh $(BENCH)

fuzz: test-build
	bash fuzz/run.sh $(TEST) $${FUZZ_SECONDS:-300}

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
