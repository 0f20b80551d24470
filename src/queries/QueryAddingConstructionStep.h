#pragma once

#include "queries/QueryAdding.h"

namespace planex
{

/// "In construction step": the queries become roadmap vertices before construction, which then
/// connects the roadmap to them as it grows.
class QueryAddingConstructionStep : public QueryAdding
{
public:
    QueryAddingConstructionStep();

    bool addsQueriesInConstruction() const override;
};

} // namespace planex
