#include "optimization/Optimization.h"

namespace planex
{

Optimization::Optimization(MessageLog* log) : PRMComponent("Optimization")
{
    setLog(log);
}

} // namespace planex
