#include "robots/LocalPlanner.h"

namespace planex
{

LocalPlanner::LocalPlanner(MessageLog* log) : PRMComponent("Local planner")
{
    setLog(log);
}

} // namespace planex
