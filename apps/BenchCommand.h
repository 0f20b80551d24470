#pragma once

namespace planex
{

/// `planex bench ...` (argv as main received it, argv[1] == "bench"): runs a benchmark
/// campaign, or merges the results of its shards. Returns the exit status.
int benchCommand(int argc, char** argv);

/// The lines `planex --help` shows for it.
extern const char* const kBenchUsage;

} // namespace planex
