/*
 * Names the component-built method; it overrides nothing, so fromComponents() stays true.
 */
#include "graphconstruction/GraphConstructionFromComponents.h"

namespace planex
{

GraphConstructionFromComponents::GraphConstructionFromComponents()
    : GraphConstruction("From components")
{
}

} // namespace planex
