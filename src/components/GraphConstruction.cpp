/*
 * Builds the graph construction family and attaches the given message log.
 */
#include "components/GraphConstruction.h"

namespace planex
{

GraphConstruction::GraphConstruction(MessageLog* log) : PRMComponent("Graph construction")
{
    setLog(log);
}

} // namespace planex
