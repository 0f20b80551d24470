#pragma once

#include "components/PRMComponent.h"

#include <string>

namespace planex
{

class MessageLog;

/// The "Adding method" family (when the queries enter the roadmap) and the base class of its
/// methods.
class QueryAdding : public PRMComponent
{
public:
    /// The family: creates its methods in catalogue order, the first one active.
    explicit QueryAdding(MessageLog* log);

protected:
    /// A method of the family.
    explicit QueryAdding(std::string methodName) : PRMComponent(std::move(methodName)) {}
};

} // namespace planex
