# make run      - install what the program needs, build it alone and start it
# make build    - install what the tests need too, build the program and the tests
# make test     - make build, run every test, then the same tests under
#                 ASan+UBSan and a short run of each fuzz target
# make package  - build the Debian package, $(PACKAGE_BUILD)/solnika_<version>_<arch>.deb
# make pictures - write the README's pictures of the screens into doc/pictures/
# make bench    - build a release binary and measure it beside dialog and the
#                 floor programs of bench/, writing bench/RESULTS.md
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
RELEASE_BUILD ?= build-release
PACKAGE_BUILD ?= build-package
# -O2: GCC 12 warns falsely (-Wrestrict) inside std::string at -O3.
RELEASE_FLAGS = -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
	-DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG"
FUZZ_SECONDS ?= 60
# How long the sessions of make bench's load runs type.
LOAD_SECONDS ?= 20
JOBS ?= $(shell nproc)
# Any report ends the run with a failure; leaks are reported at exit.
SANITIZER_ENV = ASAN_OPTIONS=abort_on_error=1:halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp

.PHONY: run program test test-sanitize test-fuzz build deps deps-test clean golden package pictures bench

deps:
	@sh tools/deps.sh

deps-test:
	@sh tools/deps.sh test

# The program alone: a first make run configures without the tests (so
# without their dependencies); a build folder that has them keeps them.
# Its lines go to a log, shown only when the build fails: the drill is
# what make run shows.
program: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DSOLNIKA_WERROR=ON -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target solnika >$(BUILD)/program-build.log 2>&1 || \
	  { cat $(BUILD)/program-build.log; exit 1; }

build: deps-test
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLNIKA_WERROR=ON -DBUILD_TESTING=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: program
	@$(BUILD)/solnika

# Built apart, as Debian builds it: dpkg-buildpackage on a clean copy of the
# tree (debian/), without the tests, with Debian's flags, the shared C++
# run time. Who hands the package on names themselves in debian/control
# and debian/changelog.
package:
	@sh tools/deps.sh package
	@cmake -DSOURCE=$(CURDIR) -DBUILD=$(abspath $(PACKAGE_BUILD)) -P cmake/build_package.cmake
	@ls $(abspath $(PACKAGE_BUILD))/solnika_*.deb

pictures: build
	@cmake --build $(BUILD) --target pictures

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-sanitize test-fuzz

# Rewrites the golden screens of tests/golden/ from the program as it draws
# now; review them with git diff before committing.
golden: build
	@SOLNIKA_UPDATE_GOLDEN=1 $(BUILD)/solnika_unit_tests --gtest_filter='GoldenScreens.*' >/dev/null
	@git status --short tests/golden

test-sanitize: deps-test
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLNIKA_SANITIZE=ON -DSOLNIKA_WERROR=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# Each target for FUZZ_SECONDS from the committed seeds, JOBS of them at
# once; what it finds new goes to $(FUZZ_BUILD)/corpus, a crashing input to
# $(FUZZ_BUILD)/findings. Only the fuzz binary is built there.
test-fuzz: deps-test
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLNIKA_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@$(SANITIZER_ENV) sh tools/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS) $(notdir $(wildcard fuzz/corpus/*))

# A few minutes; not part of make test, since it measures time.
bench:
	@sh tools/deps.sh bench
	@cmake -S . -B $(RELEASE_BUILD) $(RELEASE_FLAGS) -DSOLNIKA_BENCH=ON >/dev/null
	@cmake --build $(RELEASE_BUILD) -j $(JOBS)
	@$(RELEASE_BUILD)/bench/solnika_bench $(RELEASE_BUILD)/solnika $(RELEASE_BUILD)/bench/solnika_floor \
	  --shared-runtime $(RELEASE_BUILD)/bench/solnika_shared_runtime \
	  --micro $(RELEASE_BUILD)/bench/solnika_micro --out bench/RESULTS.md \
	  --build "$$(c++ --version | head -n 1), -O2, $$(git describe --always --dirty 2>/dev/null)" >/dev/null
	@cmake --build $(RELEASE_BUILD) -j $(JOBS) --target solnika_load
	@for load in "--sessions 1000 --rate 5 --threads 1" "--sessions 10000 --rate 1 --threads 8"; do \
	  echo "bench: the load run beside its floor, $$load" >&2; \
	  $(RELEASE_BUILD)/solnika_load $(RELEASE_BUILD)/solnika $$load --seconds $(LOAD_SECONDS) --idle 3 \
	    --floor $(RELEASE_BUILD)/bench/solnika_floor_server --markdown bench/RESULTS.md >/dev/null || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD) $(PACKAGE_BUILD)
