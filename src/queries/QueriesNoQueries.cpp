/*
 * The "Add no queries" method, which reports nothing to answer.
 */
#include "queries/QueriesNoQueries.h"

namespace planex
{

QueriesNoQueries::QueriesNoQueries() : QueryAdding("Add no queries") {}

bool QueriesNoQueries::hasQueries() const
{
    return false;
}

} // namespace planex
