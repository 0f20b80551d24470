/*
 * The "Load from file" method: "Filename" writes into fileName_, and pathFromFile answers true.
 */
#include "queries/QueryFromFile.h"

namespace planex
{

QueryFromFile::QueryFromFile() : QueryAdding("Load from file")
{
    parameters_.addString("Filename", "", "", "", &fileName_);
}

bool QueryFromFile::pathFromFile() const
{
    return true;
}

} // namespace planex
