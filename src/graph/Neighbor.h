#pragma once

#include "components/PRMComponent.h"

#include <string>

namespace planex
{

class MessageLog;

/// The "Neighbor" family (neighbor selection: which roadmap vertices a new vertex tries to join)
/// and the base class of its methods.
class Neighbor : public PRMComponent
{
public:
    /// The family: creates its methods in catalogue order, the first one active.
    explicit Neighbor(MessageLog* log);

protected:
    /// A method of the family.
    explicit Neighbor(std::string methodName) : PRMComponent(std::move(methodName)) {}
};

} // namespace planex
