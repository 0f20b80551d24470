/*
 * Restarts roadmap construction from scratch whenever a run overruns its budget. It stops for good
 * when the queries connect or the overall time limit passes. Each restart multiplies the run
 * budget by the grow factor, while the overall limit, timed by the base class, keeps running
 * across restarts.
 */
#include "termination/TerminationVarianceKiller.h"

#include "neighbors/Neighbor.h"
#include "queries/Queries.h"
#include "roadmap/CConnectedComponents.h"
#include "roadmap/CGraph.h"
#include "sampling/Sampling.h"
#include "util/Stopwatch.h"

namespace planex
{

TerminationVarianceKiller::TerminationVarianceKiller(CConnectedComponents* components,
                                                     Queries* queries, CGraph* graph,
                                                     Neighbor* neighbors, Sampling* samplings)
    : Termination("Variance killer"), components_(components), queries_(queries), graph_(graph),
      neighbors_(neighbors), samplings_(samplings)
{
    parameters_.addScalar("Maximum time fist run", "200", "0", "1000000", &firstRunTime_);
    parameters_.addScalar("Growfactor next runs", "2", "0", "1000", &growFactor_);
    parameters_.addScalar("Maximum running time", "1000", "0", "1000000", &maxRunningTime);
}

bool TerminationVarianceKiller::terminate(int /*flag*/)
{
    // With no queries there is nothing to connect, so the first call stops.
    const bool connected = queries_ == nullptr || queries_->insertedConnected();
    setProgress(connected ? 100 : 0);
    if (timeLimitReached() || connected)
    {
        setProgress(0);
        // Clears the base timer so a later construction gets a full time limit; the run factor
        // goes back to 1 so its first run again gets the first-run budget.
        reset(PRM_EVENT_CONSTRUCTION);
        runStarted_ = false;
        runFactor_ = 1.0f;
        return true;
    }
    if (!runStarted_)
    {
        runStarted_ = true;
        runStart_ = counter();
    }
    // With 200 ms and factor 2, runs get 200, 400 and 800 ms; a 1000 ms overall limit then cuts
    // the third run short.
    if (static_cast<float>(elapsedMilliseconds(runStart_)) <= firstRunTime_ * runFactor_)
        return false;
    // Returning false lets construction continue on the emptied roadmap.
    restart();
    return false;
}

void TerminationVarianceKiller::restart()
{
    runFactor_ *= growFactor_;
    runStarted_ = false;
    if (queries_ != nullptr)
        queries_->clearQueries(false);
    if (graph_ != nullptr)
        graph_->clear();
    if (components_ != nullptr)
        components_->reset();
    if (neighbors_ != nullptr && neighbors_->getActiveNeighbor() != nullptr)
        neighbors_->getActiveNeighbor()->reset();
    // Queries go in after the graph is cleared so they end up in the new, empty roadmap.
    if (queries_ != nullptr && graph_ != nullptr)
        queries_->insertQueries(graph_, false);
    if (samplings_ != nullptr && samplings_->getActiveSampler() != nullptr)
        samplings_->getActiveSampler()->reset(PRM_EVENT_CONSTRUCTION);
}

} // namespace planex
