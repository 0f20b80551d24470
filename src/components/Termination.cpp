/*
 * Builds the "Termination" family with no methods, linked to the shared message log.
 */
#include "components/Termination.h"

namespace planex
{

Termination::Termination(MessageLog* log) : PRMComponent("Termination")
{
    setLog(log);
}

} // namespace planex
