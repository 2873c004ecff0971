# Two set-up commands (see README.md):
#   make demo  - install what the service needs, build the service, its codec
#                module and the master database (build), run the service once
#                on the example newsroom
#   make test  - install what the tests need as well, build everything with
#                AddressSanitizer and UndefinedBehaviorSanitizer (build-asan),
#                run every test; SANITIZE=0 builds and tests the plain build
#                (build) instead
#   make package - build the service and the window without the tests
#                (build-package, BUILD_TESTING=OFF) and make their Debian
#                packages in build-package/packages
#   make fuzz  - build the fuzz targets with clang (build-fuzz), run each FUZZ_SECONDS
ifneq ($(filter test,$(MAKECMDGOALS)),)
SANITIZE ?= 1
endif
SANITIZE ?= 0
ifeq ($(SANITIZE),1)
BUILD    ?= build-asan
endif
BUILD    ?= build
JOBS     ?= $(shell nproc)
FUZZ_SECONDS ?= 60
SANITIZE_OPTION = -DPRESSVANE_SANITIZE=$(if $(filter 1,$(SANITIZE)),ON,OFF)

.PHONY: demo test deps service-deps package-deps build service package clean fuzz

deps:
	@bash scripts/install-deps all

service-deps:
	@bash scripts/install-deps service

package-deps:
	@bash scripts/install-deps package

# Everything: the service, the window and the tests (each benchmark's script
# builds the benchmark).
build: deps
	cmake -S . -B $(BUILD) -G Ninja $(SANITIZE_OPTION) -DPRESSVANE_TESTS=ON -DPRESSVANE_GUI=ON
	cmake --build $(BUILD) -j $(JOBS)

# Only what running the service needs.
service: service-deps
	cmake -S . -B $(BUILD) -G Ninja $(SANITIZE_OPTION) -DPRESSVANE_TESTS=OFF -DPRESSVANE_GUI=OFF
	cmake --build $(BUILD) -j $(JOBS) --target pressvane pressvane_codecs master_database

# The Debian packages, built as a release without the test suite.
package: package-deps
	cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DPRESSVANE_GUI=ON
	cmake --build build-package -j $(JOBS)
	cd build-package && cpack -G DEB

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: service
	@bash scripts/run-demo $(BUILD)

fuzz: deps
	@bash fuzz/run $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-package
