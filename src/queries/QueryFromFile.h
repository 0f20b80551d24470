#pragma once

#include "queries/QueryAdding.h"

namespace planex
{

/// "Load from file": no roadmap is searched; the path is read from the path file "Filename".
class QueryFromFile : public QueryAdding
{
public:
    QueryFromFile();

    bool pathFromFile() const override;
};

} // namespace planex
