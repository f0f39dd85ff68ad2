# Everyday commands; the build itself is CMake's.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
BOOK ?= book.bk
TABLES ?= $(BUILD)/tables
FUZZ_SECONDS ?= 60

.PHONY: all build run test test-debug bench bench-check bench-tables book tables fuzz soak install \
  package package-deb package-zip windows test-windows web serve test-web web-screenshot bench-web bench-web-depth clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The engine alone, then the engine itself.
run: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target velmo
	./$(BUILD)/velmo

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite with assertions and the board checker after every make and unmake.
DEBUG_BUILD ?= build-debug
test-debug:
	@[ -f $(DEBUG_BUILD)/CMakeCache.txt ] || \
	  cmake -S . -B $(DEBUG_BUILD) -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS)
	cmake --build $(DEBUG_BUILD) -j $(JOBS)
	cd $(DEBUG_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	./$(BUILD)/velmo-bench
	./$(BUILD)/velmo-search-bench

# The search bench's total node count against the signature kept in bench/signature.
bench-check: build
	bench/check_signature.sh $(BUILD)/velmo-search-bench

# The table generator: the three-man tables, the whole set and its check (a few minutes).
bench-tables: build
	bench/tables_bench.sh $(BUILD)/velmo-tbgen

# The opening book from the ECO file of Debian's scid-data package (not kept in the repository).
book: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target velmo-book
	@eco=$$(dpkg -L scid-data 2>/dev/null | grep -i '\.eco$$' | grep -i '/scid\.eco$$' | head -n 1); \
	[ -n "$$eco" ] || eco=$$(dpkg -L scid-data 2>/dev/null | grep -i '\.eco$$' | head -n 1); \
	if [ -z "$$eco" ] || [ ! -f "$$eco" ]; then \
	  echo "make book: Debian's scid-data package is not installed (no .eco file found)." >&2; \
	  echo "Install it with: apt-get install scid-data" >&2; \
	  echo "or build a book from games of your own: $(BUILD)/velmo-book -o $(BOOK) games.pgn" >&2; \
	  exit 1; \
	fi; \
	echo "building $(BOOK) from $$eco"; \
	./$(BUILD)/velmo-book -o $(BOOK) "$$eco"

# Every endgame table the engine reads, generated and checked (about a minute on a
# many-core machine, 175 MB).
tables: build
	./$(BUILD)/velmo-tbgen --out $(TABLES) --verify --all

# The fuzz targets (clang and libFuzzer, build-fuzz/), FUZZ_SECONDS seconds each; findings are
# kept in build-fuzz/fuzz-findings.
fuzz:
	fuzz/run.sh $(FUZZ_SECONDS)

# A long soak under xboard: 200 games of Velmo (xboard) against fairymax and of Velmo (UCI,
# through polyglot) against Velmo (xboard), eight matches at a time (about 18 minutes).
soak: build
	tests/gui/soak.sh 200 $(BUILD)/velmo

# The data the installed engine reads where the working folder has no book and the table
# folder no tables: the three-man endgame tables and the book from the ECO file of Debian's
# scid-data package, made by the tools of a build folder into a folder of its own.
# $(call make-data,BUILD FOLDER,DATA FOLDER,what a missing scid-data does: fail or warn)
DATA_TABLES ?= KQK KRK KPK
define make-data
cmake --build $(1) -j $(JOBS) --target velmo-book velmo-tbgen
rm -rf $(2) && mkdir -p $(2)
$(1)/velmo-tbgen --out $(2) $(DATA_TABLES) >/dev/null
@if dpkg -s scid-data >/dev/null 2>&1 || [ "$(3)" = fail ]; then \
  $(MAKE) --no-print-directory book BUILD=$(1) BOOK=$(2)/book.bk; \
else echo "no book to install (apt-get install scid-data, then make install again)"; fi
endef

# The engine, its tools, their man pages, the README and the data under PREFIX (with DESTDIR
# in front, for staging), from the everyday build; the engine is built to look for its data
# under PREFIX.
PREFIX ?= /usr/local
DESTDIR ?=
install: $(BUILD)/CMakeCache.txt
	$(call make-data,$(BUILD),$(BUILD)/data,warn)
	cmake $(BUILD) -DCMAKE_INSTALL_PREFIX="$(PREFIX)" -DVELMO_DATA_FILES="$(abspath $(BUILD)/data)" >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target velmo velmo-book velmo-tbgen man-pages
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package (build-package/: for any x86-64 processor, without the tests, the programs
# in /usr/games, the data in /usr/share/games/velmo, position-independent and with Debian's
# hardening flags) and the Windows zip (build-windows/, the data beside the programs, made by
# the everyday build's tools). Both need scid-data for their book.
PACKAGE_BUILD ?= build-package
package: package-deb package-zip

package-deb:
	@[ -f $(PACKAGE_BUILD)/CMakeCache.txt ] || \
	  cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DVELMO_NATIVE=OFF \
	    -DVELMO_TESTS=OFF -DVELMO_FIXED_ADDRESS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
	    -DVELMO_INSTALL_BINDIR=games \
	    -DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=2" \
	    -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now" $(CMAKE_FLAGS)
	$(call make-data,$(PACKAGE_BUILD),$(PACKAGE_BUILD)/data,fail)
	cmake $(PACKAGE_BUILD) -DVELMO_DATA_FILES="$(abspath $(PACKAGE_BUILD)/data)" >/dev/null
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB
	@ls -l $(PACKAGE_BUILD)/*.deb

package-zip: windows $(BUILD)/CMakeCache.txt
	$(call make-data,$(BUILD),$(WINDOWS_BUILD)/data,fail)
	cmake $(WINDOWS_BUILD) -DVELMO_DATA_FILES="$(abspath $(WINDOWS_BUILD)/data)" >/dev/null
	cd $(WINDOWS_BUILD) && cpack -G ZIP
	@ls -l $(WINDOWS_BUILD)/*.zip

# Windows programs (velmo.exe and the tools, statically linked) with Debian's mingw-w64 cross
# compiler, in build-windows/.
WINDOWS_BUILD ?= build-windows
windows:
	@[ -f $(WINDOWS_BUILD)/CMakeCache.txt ] || \
	  cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	    -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The Windows programs under Debian's wine: the platform checks, the tools' files against the
# Linux build's, the scripted sessions and the search signature (tests/windows/run_all.sh).
test-windows: windows build
	tests/windows/run_all.sh $(WINDOWS_BUILD) $(BUILD)

# The page (build-web/): the engine built by Debian's emscripten as two modules that run in a
# web worker (on one thread, and on threads for a cross-origin isolated page), with the book
# (from scid-data's ECO file, when that is installed) and the three-man tables in their
# working folder; the page from web/ and the npm packages it uses, pinned by
# web/package-lock.json; the list of files its service worker keeps for use offline.
WEB_BUILD ?= build-web
WEB_FILES = $(WEB_BUILD)/files
# emcc's JavaScript optimizer needs Debian's node modules, which a node from elsewhere lacks.
WEB_NODE_PATH ?= /usr/share/nodejs
web: web/node_modules/.package-lock.json $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target velmo-book velmo-tbgen
	@mkdir -p $(WEB_FILES)
	@[ -f $(WEB_FILES)/KPK.ftb ] || ./$(BUILD)/velmo-tbgen --out $(WEB_FILES) KQK KRK KPK
	@if [ -f $(WEB_FILES)/book.bk ]; then :; \
	elif dpkg -s scid-data >/dev/null 2>&1; then $(MAKE) --no-print-directory book BOOK=$(WEB_FILES)/book.bk; \
	else echo "make web: no book (apt-get install scid-data, then make web again)"; fi
	@[ -f $(WEB_BUILD)/cmake/CMakeCache.txt ] || \
	  emcmake cmake -S . -B $(WEB_BUILD)/cmake -DCMAKE_BUILD_TYPE=Release \
	    -DVELMO_WEB_FILES="$(abspath $(WEB_FILES))" -DVELMO_WEB_OUT="$(abspath $(WEB_BUILD))" $(CMAKE_FLAGS)
	NODE_PATH="$(WEB_NODE_PATH)" cmake --build $(WEB_BUILD)/cmake -j $(JOBS)
	@ls -l $(WEB_BUILD)/velmo-engine.*

web/node_modules/.package-lock.json: web/package.json web/package-lock.json
	cd web && npm ci --no-audit --no-fund
	@touch $@

# The page on this machine (PORT, default 8080), with the headers it needs.
PORT ?= 8080
serve: web
	PORT=$(PORT) node web/serve.mjs $(WEB_BUILD)

# The page's tests in Debian's chromium, headless (CHROMIUM names another browser), one file
# after another.
test-web: web
	VELMO_WEB_BUILD=$(WEB_BUILD) node --test --test-concurrency=1 tests/web/*_test.mjs

# The README's picture of the page, docs/web.png, made anew.
web-screenshot: web
	node tests/web/screenshot.mjs $(WEB_BUILD) docs/web.png

# The engine's search speed in the page (chromium), on one thread and on all the threads the
# page uses, beside the native engine's on as many.
bench-web: web build
	node bench/web_speed.mjs $(WEB_BUILD) $(BUILD)/velmo

# The depth the page's analysis engine reaches in 10 seconds on a few of the search bench's
# positions, on one thread and on all, with the 1 MB hash uci leaves and with the page's own.
bench-web-depth: web
	node bench/web_depth.mjs $(WEB_BUILD)

clean:
	rm -rf $(BUILD) $(DEBUG_BUILD) $(WINDOWS_BUILD) $(PACKAGE_BUILD) $(WEB_BUILD)
