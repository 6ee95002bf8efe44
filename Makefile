# make run      - install what is missing, build and start solnika
# make test     - install what is missing, build and run every test, then the
#                 same tests under ASan+UBSan and a short run of each fuzz target
# make package  - build the Debian package, $(BUILD)/solnika_<version>_<arch>.deb
# make pictures - write the README's pictures of the screens into doc/pictures/
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
# Any report ends the run with a failure; leaks are reported at exit.
SANITIZER_ENV = ASAN_OPTIONS=abort_on_error=1:halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp

.PHONY: run test test-sanitize test-fuzz build deps clean golden package pictures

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

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
