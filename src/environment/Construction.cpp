#include "environment/Construction.h"

namespace planex
{

Construction::Construction(MessageLog* log) : PRMComponent("Construction")
{
    setLog(log);
}

} // namespace planex
