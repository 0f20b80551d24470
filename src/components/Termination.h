#pragma once

#include "components/PRMComponent.h"

#include <string>

namespace planex
{

class MessageLog;

/// The "Termination" family (when roadmap construction stops) and the base class of its methods.
class Termination : public PRMComponent
{
public:
    /// The family: creates its methods in catalogue order, the first one active.
    explicit Termination(MessageLog* log);

protected:
    /// A method of the family.
    explicit Termination(std::string methodName) : PRMComponent(std::move(methodName)) {}
};

} // namespace planex
