/*
 * Stops construction once every query's start and goal are connected. This works only when queries
 * are added during construction; otherwise the criterion logs a message and stops at once.
 */
#include "termination/TerminationQueryConnected.h"

#include "core/MessageLog.h"
#include "queries/Queries.h"
#include "queries/QueryAdding.h"

namespace planex
{

TerminationQueryConnected::TerminationQueryConnected(CConnectedComponents* components,
                                                     Queries* queries)
    : Termination("Path found"), components_(components), queries_(queries)
{
    parameters_.addScalar("Maximum running time", "-1", "-1", "1000000", &maxRunningTime);
}

bool TerminationQueryConnected::terminate(int /*flag*/)
{
    const QueryAdding* adding = queries_ != nullptr && queries_->getQueryAdding() != nullptr
                                    ? queries_->getQueryAdding()->getActiveAdding()
                                    : nullptr;
    if (adding == nullptr || !adding->addsQueriesInConstruction())
    {
        if (getLog() != nullptr)
            getLog()->addMessage(kWrongAddingMessage);
        // Stopping here ends the run after one iteration when the query adding method is wrong,
        // instead of growing a roadmap this criterion cannot judge.
        return true;
    }
    if (timeLimitReached())
        return true;
    if (!queries_->insertedConnected())
    {
        setProgress(0);
        return false;
    }
    // Progress jumps from 0 to 100; there is no partial value.
    setProgress(100);
    return true;
}

} // namespace planex
