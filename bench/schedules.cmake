add_executable(bench_schedules ${CMAKE_CURRENT_LIST_DIR}/bench_schedules.cpp)
target_link_libraries(bench_schedules PRIVATE harvenlode_fleet)

# A smoke run on a small fleet of its own keeps the benchmark working; the measured run is by
# hand (docs/schedules.md).
if(HARVENLODE_BUILD_TESTS)
    add_test(NAME bench_schedules_smoke COMMAND bench_schedules --benchmark_min_time=0.01)
    set_tests_properties(bench_schedules_smoke PROPERTIES
        LABELS bench TIMEOUT 600
        ENVIRONMENT "HARVENLODE_FLEET_SCALE=0.01;HARVENLODE_BENCH_DIR=${CMAKE_CURRENT_BINARY_DIR}/smoke-fleet-schedules")
endif()
