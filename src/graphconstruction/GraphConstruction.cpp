/*
 * Builds the Graph construction family with its two methods, the component-built one first, and
 * gives each method a shared "Draw graph" parameter.
 */
#include "graphconstruction/GraphConstruction.h"

#include "graphconstruction/GraphConstructionFromComponents.h"
#include "graphconstruction/GraphConstructionFromFile.h"

#include <utility>

namespace planex
{

GraphConstruction::GraphConstruction(MessageLog* log) : PRMComponent("Graph construction")
{
    setLog(log);
    addMethod(std::make_unique<GraphConstructionFromComponents>(), log);
    addMethod(std::make_unique<GraphConstructionFromFile>(), log);
}

// Only method constructors register "Draw graph" (0 to 2, default 0) into drawGraphMode_; the
// family constructor above does not.
GraphConstruction::GraphConstruction(std::string methodName) : PRMComponent(std::move(methodName))
{
    parameters_.addInt("Draw graph", "0", "0", "2", &drawGraphMode_);
}

// The base, and any method that does not override this, reports a roadmap built by the loop.
bool GraphConstruction::fromComponents() const
{
    return true;
}

GraphConstruction* GraphConstruction::getActiveGraphConstruction() const
{
    return activeAs<GraphConstruction>();
}

} // namespace planex
