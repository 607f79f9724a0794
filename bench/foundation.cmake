# Opening the connections and the table-access look-ups (docs/benchmarks.md).
harvenlode_add_benchmark(bench_foundation)
