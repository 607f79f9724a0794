# Next due dates over the fleet (docs/schedules.md).
harvenlode_add_benchmark(bench_schedules)
