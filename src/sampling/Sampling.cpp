#include "sampling/Sampling.h"

namespace planex
{

Sampling::Sampling(MessageLog* log) : PRMComponent("Sampling")
{
    setLog(log);
}

} // namespace planex
