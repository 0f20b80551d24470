#pragma once

#include "components/PRMComponent.h"

#include <string>

namespace planex
{

class MessageLog;

/// The "Robot" family (robots: the point robot first, then robots named by a problem file) and the
/// base class of its methods.
class Robot : public PRMComponent
{
public:
    /// The family: creates its methods in catalogue order, the first one active.
    explicit Robot(MessageLog* log);

protected:
    /// A method of the family.
    explicit Robot(std::string methodName) : PRMComponent(std::move(methodName)) {}
};

} // namespace planex
