/*
 * The family constructor only attaches the message log and adds no methods here.
 */
#include "graph/Neighbor.h"

namespace planex
{

Neighbor::Neighbor(MessageLog* log) : PRMComponent("Neighbor")
{
    setLog(log);
}

} // namespace planex
