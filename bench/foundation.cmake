add_executable(bench_foundation ${CMAKE_CURRENT_LIST_DIR}/bench_foundation.cpp)
target_link_libraries(bench_foundation PRIVATE harvenlode_fleet)

# A smoke run on a small fleet keeps the benchmark working; the measured run is by hand
# (docs/benchmarks.md).
if(HARVENLODE_BUILD_TESTS)
    add_test(NAME bench_foundation_smoke COMMAND bench_foundation --benchmark_min_time=0.01)
    set_tests_properties(bench_foundation_smoke PROPERTIES
        LABELS bench TIMEOUT 600
        ENVIRONMENT "HARVENLODE_FLEET_SCALE=0.01;HARVENLODE_BENCH_DIR=${CMAKE_CURRENT_BINARY_DIR}/smoke-fleet")
endif()
