/*
 * The "Load from file" construction method: one "Filename" string parameter, and fromComponents
 * reports false.
 */
#include "graphconstruction/GraphConstructionFromFile.h"

namespace planex
{

GraphConstructionFromFile::GraphConstructionFromFile() : GraphConstruction("Load from file")
{
    parameters_.addString("Filename", "", "", "", &fileName_);
}

bool GraphConstructionFromFile::fromComponents() const
{
    return false;
}

} // namespace planex
