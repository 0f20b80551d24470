#pragma once

namespace planex
{

/// Reset and statistics events. The planner resets itself with 0 to 3; hosts pass 2 to 6 to
/// `getStatistics` to name the stage they report on.
enum PRM_EVENT
{
    PRM_EVENT_INIT = 0,
    PRM_EVENT_ENVIRONMENT = 1,
    PRM_EVENT_CONSTRUCTION = 2,
    PRM_EVENT_LOAD = 3,
    PRM_EVENT_ROADMAP = 4,
    PRM_EVENT_QUERY = 5,
    PRM_EVENT_OPTIMIZATION = 6
};

} // namespace planex
