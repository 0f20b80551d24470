#pragma once

#include "components/PRMComponent.h"

#include <string>

namespace planex
{

class MessageLog;

/// The "Local planner" family (local planners: collision tests of straight motions) and the base
/// class of its methods.
class LocalPlanner : public PRMComponent
{
public:
    /// The family: creates its methods in catalogue order, the first one active.
    explicit LocalPlanner(MessageLog* log);

protected:
    /// A method of the family.
    explicit LocalPlanner(std::string methodName) : PRMComponent(std::move(methodName)) {}
};

} // namespace planex
