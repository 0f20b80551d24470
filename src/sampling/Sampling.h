#pragma once

#include "components/PRMComponent.h"

#include <string>

namespace planex
{

class MessageLog;

/// The "Sampling" family (samplers of robot configurations) and the base class of its methods.
class Sampling : public PRMComponent
{
public:
    /// The family: creates its methods in catalogue order, the first one active.
    explicit Sampling(MessageLog* log);

protected:
    /// A method of the family.
    explicit Sampling(std::string methodName) : PRMComponent(std::move(methodName)) {}
};

} // namespace planex
