# Two entry points for a fresh Debian 12 machine:
#   make demo   set up, build, install the plug-ins for this user, render the demo files
#   make test   set up, build, run the whole test suite
# Both install what they need themselves (scripts/setup.sh).

BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
ARM64_BUILD ?= build-arm64
FUZZ_SECONDS ?= 60
# Empty: each `make fuzz` explores from a new random seed. CI sets one, so its runs cover nearly
# the same ground.
FUZZ_SEED ?=
# The revision `make bench` also builds and times, for before and after from one run; empty for
# this tree alone. The default is the last one before any speed work.
BASELINE ?= 2d6254f
# `make bench-host`: seconds of noise a round and rounds; fewer of either for a quick look.
HOST_BENCH_SECONDS ?= 300
HOST_BENCH_ROUNDS ?= 5
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

# Builds in any clone of the project share one compiler cache: paths are hashed relative to the
# clone, and the sanitizer build's debug information does not tie an object to one folder.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

.PHONY: all setup build demo test golden package test-asan test-tsan fuzz bench bench-host clean \
	setup-arm64 build-arm64 test-arm64 package-arm64

all: build

setup:
	@scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	@scripts/install-plugins.sh $(BUILD)
	@scripts/render-demo.sh $(BUILD) demo

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Rewrites the golden files, only after a deliberate change and with their diff reviewed (look at
# new pictures before committing them): the values the voicing tests hold each space, echo and the
# shimmer to (tests/dsp/golden/), and the pictures of the window the render tests compare with (tests/golden/).
golden: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target golden veska-render -j $(JOBS)
	$(BUILD)/tools/veska-render --editor-png tests/golden/editor-default.png
	$(BUILD)/tools/veska-render --editor-png tests/golden/editor-busy.png --preset "Broken Tape Dream"

# The Debian package (veska2-reverb_<version>_<arch>.deb), made by CPack from the build and
# copied into this folder: `sudo apt install ./veska2-reverb_<version>_<arch>.deb`.
package: build
	cpack --config $(BUILD)/CPackConfig.cmake -G DEB -B $(abspath $(BUILD))/package
	cp $(BUILD)/package/veska2-reverb_*.deb .

# The suite under AddressSanitizer and UndefinedBehaviorSanitizer: every test executable but the
# JUCE-hosted host tests, which need the VST3 and LV2 and a second JUCE build with hosting (they run
# in `make test`). The CLAP plug-in and our own CLAP host's tests are in. Only what these tests need
# is built.
ASAN_TARGETS := veska_dsp_tests veska_tests veska_thread_tests veska_realtime_tests veska_stress_tests \
	veska_fuzz_corpus_tests veska-render VESKA2Reverb_CLAP veska_clap_host_tests veska_unload_probe
test-asan: setup
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESKA_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) --target $(ASAN_TARGETS) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -LE host -E '_NOT_BUILT$$'

# The tests that race the audio thread against the message thread (the editor's lifecycle, the
# misbehaving host, and the CLAP plug-in's two threads in our CLAP host), under ThreadSanitizer:
# only the executables that hold them are built.
test-tsan: setup
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESKA_TSAN=ON $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) --target veska_thread_tests veska_stress_tests VESKA2Reverb_CLAP veska_clap_host_tests -j $(JOBS)
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest -L threads --output-on-failure

# The fuzz targets, built with clang, each run for FUZZ_SECONDS from the committed corpus (from
# FUZZ_SEED when it is set). A crash leaves its input in $(FUZZ_BUILD)/crashes/.
fuzz: setup
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESKA_FUZZ=ON \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) --target veska_fuzz_state veska_fuzz_audio_file -j $(JOBS)
	scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_SEED)

bench: build
	JOBS=$(JOBS) scripts/bench.sh $(BUILD) $(BASELINE)

# The built VST3 through JUCE's plug-in hosting, beside other reverbs from Debian as LV2 bundles
# (installed here only, not for the tests), timed in turns in one process. Builds the benchmark
# and the plug-ins it loads, nothing else.
bench-host:
	@scripts/setup.sh --bench-peers
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target veska_host_bench -j $(JOBS)
	$(BUILD)/bench/host/veska_host_bench --seconds $(HOST_BENCH_SECONDS) --rounds $(HOST_BENCH_ROUNDS)

# ---- 64-bit ARM Linux, cross-built here and tested under qemu's user-mode emulator ----------------
# `make test-arm64` builds what the arm64 suite runs, and this machine's renderer, which one test
# compares the arm64 renderer with sample by sample; `make package-arm64` writes
# veska2-reverb_<version>_arm64.deb here. Both install what they need (scripts/setup.sh --arm64).
ARM64_PACKAGED := VESKA2Reverb_VST3 VESKA2Reverb_LV2 VESKA2Reverb_CLAP VESKA2Reverb_Standalone veska-render veska_package_files
ARM64_TARGETS := $(ARM64_PACKAGED) veska_dsp_tests veska_tests veska_thread_tests veska_realtime_tests \
	veska_stress_tests veska_fuzz_corpus_tests veska_host_tests veska_clap_host_tests

setup-arm64:
	@scripts/setup.sh --arm64

build-arm64: setup-arm64
	cmake -S . -B $(ARM64_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/Aarch64Toolchain.cmake \
		-DVESKA_BUILD_MACHINE_RENDER=$(abspath $(BUILD))/tools/veska-render $(CMAKE_FLAGS)
	cmake --build $(ARM64_BUILD) --target $(ARM64_PACKAGED) -j $(JOBS)

test-arm64: build-arm64
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target veska-render -j $(JOBS)
	cmake --build $(ARM64_BUILD) --target $(ARM64_TARGETS) -j $(JOBS)
	cd $(ARM64_BUILD) && ctest --output-on-failure -j $(JOBS)

package-arm64: build-arm64
	cpack --config $(ARM64_BUILD)/CPackConfig.cmake -G DEB -B $(abspath $(ARM64_BUILD))/package
	cp $(ARM64_BUILD)/package/veska2-reverb_*_arm64.deb .

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(ARM64_BUILD)
