/*
 * Family constructor and base measures; the base has no metric and ends the process when asked to
 * measure, so only methods measure.
 */
#include "robots/Metric.h"

#include "util/Messages.h"

namespace planex
{

Metric::Metric(MessageLog* log) : PRMComponent("Metric")
{
    setLog(log);
}

float Metric::distance(const CVector& /*a*/, const CVector& /*b*/, bool /*rotations*/)
{
    fatalError("Metric::distance is not implemented!");
}

float Metric::distanceTranslation(const CVector& /*a*/, const CVector& /*b*/)
{
    fatalError("Metric::distanceTranslation is not implemented!");
}

} // namespace planex
