# Two commands: `make run` (build and start on the demo bases) and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DATA_HOME := $(or $(XDG_DATA_HOME),$(HOME)/.local/share)
DEMO_DIR ?= $(DATA_HOME)/Трапезар/TP_Bases

.PHONY: all setup configure build run test demo bench fuzz install package clean

all: build

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Makes the demo bases only where there are none: a base a user has worked in is never replaced.
demo: build
	@$(BUILD_DIR)/bin/trapezar-mkdemo data/demo/contents.json "$(DEMO_DIR)" --code-offset 100
	@sh scripts/make-templates.sh "$(DEMO_DIR)/Шаблоны"

run: demo
	$(BUILD_DIR)/bin/trapezar "/DIR:$(DEMO_DIR)"

# The whole suite under the users' own locale, then under C: nothing may lean on the
# language another program speaks.
test: build
	@cd $(BUILD_DIR) && LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 ctest --output-on-failure -j $(JOBS)
	@cd $(BUILD_DIR) && LANG=C LC_ALL=C ctest --output-on-failure -j $(JOBS)

# Speed of the .mdb import against mdb-export of the same tables (not part of the tests).
# The server rows come from a PostgreSQL server of the benchmark's own (tests/support/pg_server.sh).
BENCH_SERVER := $(CURDIR)/$(BUILD_DIR)/bench-server
bench: build
	@sh bench/import_bench.sh
	@sh bench/startup_bench.sh
	@sh bench/cli_bench.sh
	@sh tests/support/pg_server.sh start $(BENCH_SERVER) >/dev/null
	@if [ -x $(BUILD_DIR)/bin/costing_bench ]; then TRAPEZAR_BENCH_SERVER=$(BENCH_SERVER) $(BUILD_DIR)/bin/costing_bench; fi
	@if [ -x $(BUILD_DIR)/bin/office_bench ]; then $(BUILD_DIR)/bin/office_bench; fi
	@echo "Card register under contention (files):"
	@TRAPEZAR_RACE_WORKERS=32 TRAPEZAR_RACE_ROUNDS=20 $(BUILD_DIR)/bin/costing_tests --gtest_filter=EngineTest.RegisterRace | grep -E "processes|OK|FAILED"
	@echo "Card register, 8 workstations on the server:"
	@TRAPEZAR_TEST_SERVER=$(BENCH_SERVER) TRAPEZAR_RACE_WORKERS=8 TRAPEZAR_RACE_ROUNDS=40 $(BUILD_DIR)/bin/costing_tests --gtest_filter=EngineTest.RegisterRace | grep -E "processes|OK|FAILED"
	@echo "A catering firm: 100 workstations composing, costing and saving menus for 50 kitchens on the server:"
	@TRAPEZAR_TEST_SERVER=$(BENCH_SERVER) TRAPEZAR_LOAD_WORKERS=100 TRAPEZAR_LOAD_KITCHENS=50 TRAPEZAR_LOAD_ROUNDS=10 $(BUILD_DIR)/bin/costing_tests --gtest_filter=EngineTest.KitchensAtOnce | grep -E "workstations|OK|FAILED"
	@sh tests/support/pg_server.sh stop $(BENCH_SERVER)

# A longer run of the importer's fuzz test than `make test` makes, from a seed of its own;
# the mutants that fail are kept in $(BUILD_DIR)/fuzz-failures.
FUZZ_MUTANTS ?= 1500
FUZZ_SEED ?= $(shell date +%s)
fuzz: build
	@TRAPEZAR_FUZZ_MUTANTS=$(FUZZ_MUTANTS) TRAPEZAR_FUZZ_SEED=$(FUZZ_SEED) TRAPEZAR_FUZZ_KEEP=$(CURDIR)/$(BUILD_DIR)/fuzz-failures \
	  $(BUILD_DIR)/bin/import_tests --gtest_filter='*Fuzz*'

# Installs under PREFIX (default /usr/local): the programs, the documents module, the demo
# source, the templates, the desktop entry and the icon.
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# A Debian package in $(BUILD_DIR); `sudo apt install ./build/trapezar_*.deb` installs it
# with what it needs.
package: build
	@cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR)
