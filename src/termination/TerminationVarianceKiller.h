#pragma once

#include "termination/Termination.h"

#include <cstdint>

namespace planex
{

class CConnectedComponents;
class CGraph;
class Neighbor;
class Queries;
class Sampling;

/// "Variance killer": stops when the queries are connected or "Maximum running time" has
/// passed. A run that has not connected them within its budget ("Maximum time fist run",
/// times "Growfactor next runs" for each restart so far) is thrown away: the roadmap is
/// emptied, the queries are put back in and sampling starts over. Restarting cuts off the
/// long tail of unlucky runs whose early samples left the queries hard to connect.
class TerminationVarianceKiller : public Termination
{
public:
    /// The objects given are the planner's (none is owned).
    TerminationVarianceKiller(CConnectedComponents* components, Queries* queries, CGraph* graph,
                              Neighbor* neighbors, Sampling* samplings);

    bool terminate(int flag) override;

    float getRunFactor() const { return runFactor_; }

private:
    /// Empties the roadmap and puts the queries back in.
    void restart();

    CConnectedComponents* components_;
    Queries* queries_;
    CGraph* graph_;
    Neighbor* neighbors_;
    Sampling* samplings_;

    float firstRunTime_ = 200.0f;
    float growFactor_ = 2.0f;
    float runFactor_ = 1.0f;
    int64_t runStart_ = 0;
    bool runStarted_ = false;
};

} // namespace planex
