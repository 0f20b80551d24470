#pragma once

#include "components/PRMComponent.h"

#include <string>

namespace planex
{

class MessageLog;

/// The "Graph construction" family (how a roadmap comes into being) and the base class of its
/// methods.
class GraphConstruction : public PRMComponent
{
public:
    /// The family: creates its methods in catalogue order, the first one active.
    explicit GraphConstruction(MessageLog* log);

protected:
    /// A method of the family.
    explicit GraphConstruction(std::string methodName) : PRMComponent(std::move(methodName)) {}
};

} // namespace planex
