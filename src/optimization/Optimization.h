#pragma once

#include "components/PRMComponent.h"

#include <string>

namespace planex
{

class MessageLog;

/// The "Optimization" family (path optimizers) and the base class of its methods.
class Optimization : public PRMComponent
{
public:
    /// The family: creates its methods in catalogue order, the first one active.
    explicit Optimization(MessageLog* log);

protected:
    /// A method of the family.
    explicit Optimization(std::string methodName) : PRMComponent(std::move(methodName)) {}
};

} // namespace planex
