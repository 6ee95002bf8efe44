# make run      - install what is missing, build and start solnika
# make test     - install what is missing, build and run every test, then the
#                 same tests under ASan+UBSan and a short run of each fuzz target
# make package  - build the Debian package, $(BUILD)/solnika_<version>_<arch>.deb
# make pictures - write the README's pictures of the screens into doc/pictures/
# make bench    - build a release binary and measure it beside dialog and the
#                 floor program of bench/, writing bench/RESULTS.md
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
RELEASE_BUILD ?= build-release
# -O2: GCC 12 warns falsely (-Wrestrict) inside std::string at -O3.
RELEASE_FLAGS = -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
	-DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG"
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
# Any report ends the run with a failure; leaks are reported at exit.
SANITIZER_ENV = ASAN_OPTIONS=abort_on_error=1:halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp

.PHONY: run test test-sanitize test-fuzz build deps clean golden package pictures bench

deps:
	@sh tools/deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLNIKA_WERROR=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/solnika

package: build
	@cd $(BUILD) && cpack -G DEB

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

test-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLNIKA_SANITIZE=ON -DSOLNIKA_WERROR=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# Each target for FUZZ_SECONDS from the committed seeds; what it finds new
# goes to $(FUZZ_BUILD)/corpus, a crashing input to $(FUZZ_BUILD)/findings.
test-fuzz: deps
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLNIKA_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@mkdir -p $(FUZZ_BUILD)/findings
	@for t in $(notdir $(wildcard fuzz/corpus/*)); do \
	  echo "fuzz $$t for $(FUZZ_SECONDS) s"; \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  SOLNIKA_FUZZ_TARGET=$$t $(SANITIZER_ENV) $(FUZZ_BUILD)/fuzz_solnika -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/findings/$$t- \
	    $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t 2>$(FUZZ_BUILD)/fuzz_$$t.log \
	    || { tail -n 60 $(FUZZ_BUILD)/fuzz_$$t.log; exit 1; }; \
	  grep -E "stat::number_of_executed_units|Done" $(FUZZ_BUILD)/fuzz_$$t.log | tr '\n' ' '; echo; \
	done

# A few minutes; not part of make test, since it measures time.
bench:
	@sh tools/deps.sh bench
	@cmake -S . -B $(RELEASE_BUILD) $(RELEASE_FLAGS) -DSOLNIKA_BENCH=ON >/dev/null
	@cmake --build $(RELEASE_BUILD) -j $(JOBS)
	@$(RELEASE_BUILD)/bench/solnika_bench $(RELEASE_BUILD)/solnika $(RELEASE_BUILD)/bench/solnika_floor \
	  --micro $(RELEASE_BUILD)/bench/solnika_micro --out bench/RESULTS.md \
	  --build "$$(c++ --version | head -n 1), -O2, $$(git describe --always --dirty 2>/dev/null)" >/dev/null

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD)
