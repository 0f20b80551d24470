#pragma once

#include "components/PRMComponent.h"

#include <string>

namespace planex
{

class MessageLog;

/// The "Construction" family (scene construction: fills the scene and fixes the workspace size) and
/// the base class of its methods.
class Construction : public PRMComponent
{
public:
    /// The family: creates its methods in catalogue order, the first one active.
    explicit Construction(MessageLog* log);

protected:
    /// A method of the family.
    explicit Construction(std::string methodName) : PRMComponent(std::move(methodName)) {}
};

} // namespace planex
