#pragma once

#include "queries/QueryAdding.h"

namespace planex
{

/// "Add no queries": the problem has nothing to answer; only the roadmap is built.
class QueriesNoQueries : public QueryAdding
{
public:
    QueriesNoQueries();

    bool hasQueries() const override;
};

} // namespace planex
