#pragma once

#include "queries/QueryAdding.h"

namespace planex
{

/// "In query phase": the queries are added and connected to the finished roadmap when the query is
/// answered.
class QueryAddingQueryPhase : public QueryAdding
{
public:
    QueryAddingQueryPhase();
};

} // namespace planex
