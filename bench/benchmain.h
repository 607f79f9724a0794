#pragma once

#include <QString>

// Generates (or reuses) the benchmark fleet and returns its data root; exits on failure.
// The root is $HARVENLODE_BENCH_DIR, else a folder in the temp directory.
QString prepareBenchFleet();
