/*
 * Builds the Construction family with its one file-loading method; the base accessors return the
 * workspace size and transformation that methods fill from their parameters.
 */
#include "environment/Construction.h"

#include "environment/ConstructionXML.h"

#include <memory>

namespace planex
{

Construction::Construction(MessageLog* log) : PRMComponent("Construction")
{
    addMethod(std::make_unique<ConstructionXML>(), log);
}

const CVector& Construction::getWorkspaceSize() const
{
    return workspaceSize_;
}

const CVector& Construction::getTransformation() const
{
    return transformation_;
}

// The base builds nothing, so an unoverridden method leaves the scene as it is.
void Construction::construct(CEnvironment* /*environment*/) {}

} // namespace planex
