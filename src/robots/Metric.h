#pragma once

#include "components/PRMComponent.h"

#include <string>

namespace planex
{

class CVector;
class MessageLog;

/// The "Metric" family (distance between configurations) and the base class of its methods.
class Metric : public PRMComponent
{
public:
    /// The family: creates its methods in catalogue order, the first one active.
    explicit Metric(MessageLog* log);

    /// Squared distance between two configurations; `rotations` asks for the rotational
    /// terms. Every method measures; the base has nothing to measure with and calling it is a
    /// caller error.
    virtual float distance(const CVector& a, const CVector& b, bool rotations);

    /// Squared distance over the translational values only. Same contract as `distance`.
    virtual float distanceTranslation(const CVector& a, const CVector& b);

protected:
    /// A method of the family.
    explicit Metric(std::string methodName) : PRMComponent(std::move(methodName)) {}
};

} // namespace planex
