#pragma once

#include <string>
#include <vector>

namespace planex
{

/// `planex bench ARGUMENTS...`: runs a benchmark campaign, or merges the results of its
/// shards (`merge DIR... --out DIR`). Returns the exit status.
int benchCommand(const std::vector<std::string>& arguments);

/// What `planex bench --help` prints.
extern const char* const kBenchUsage;

} // namespace planex
