/*
 * Builds the "Adding method" family and gives the defaults its methods override: queries do not
 * enter construction, no path comes from a file, and there are queries to answer. Only the methods
 * register the three display switches.
 */
#include "queries/QueryAdding.h"

#include "queries/QueriesNoQueries.h"
#include "queries/QueryAddingConstructionStep.h"
#include "queries/QueryAddingQueryPhase.h"
#include "queries/QueryFromFile.h"

#include <utility>

namespace planex
{

QueryAdding::QueryAdding(MessageLog* log) : PRMComponent("Adding method")
{
    setLog(log);
    // The order of these calls sets the catalogue order; the family takes ownership of each
    // method.
    addMethod(std::make_unique<QueryAddingConstructionStep>(), log);
    addMethod(std::make_unique<QueryAddingQueryPhase>(), log);
    addMethod(std::make_unique<QueryFromFile>(), log);
    addMethod(std::make_unique<QueriesNoQueries>(), log);
}

// Binds each switch to its field, so changing the parameter changes what the getters return.
QueryAdding::QueryAdding(std::string methodName) : PRMComponent(std::move(methodName))
{
    parameters_.addBool("Draw path", "1", "0", "1", &drawPath_);
    parameters_.addBool("Draw optimized path", "1", "0", "1", &drawOptimizedPath_);
    parameters_.addBool("Update camera view", "0", "0", "1", &updateCameraView_);
}

bool QueryAdding::addsQueriesInConstruction() const
{
    return false;
}

bool QueryAdding::pathFromFile() const
{
    return false;
}

bool QueryAdding::hasQueries() const
{
    return true;
}

QueryAdding* QueryAdding::getActiveAdding() const
{
    // The active method seen as a QueryAdding, returned as activeAs gives it.
    return activeAs<QueryAdding>();
}

} // namespace planex
