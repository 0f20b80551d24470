#pragma once

#include "termination/Termination.h"

namespace planex
{

class CConnectedComponents;
class Queries;

/// "Path found": stops as soon as every query's start and goal lie in one connected
/// component. Needs the queries in the roadmap while it grows, so it works only with the
/// query adding method "In construction step".
class TerminationQueryConnected : public Termination
{
public:
    static constexpr const char* kWrongAddingMessage =
        "To use this termination criterion, please select Query adding - In construction step";

    /// `components` and `queries` are the planner's (not owned).
    TerminationQueryConnected(CConnectedComponents* components, Queries* queries);

    bool terminate(int flag) override;

private:
    CConnectedComponents* components_;
    Queries* queries_;
};

} // namespace planex
