/*
 * The "In construction step" method, differing from its base only in adding queries before
 * construction.
 */
#include "queries/QueryAddingConstructionStep.h"

namespace planex
{

QueryAddingConstructionStep::QueryAddingConstructionStep() : QueryAdding("In construction step") {}

bool QueryAddingConstructionStep::addsQueriesInConstruction() const
{
    return true;
}

} // namespace planex
