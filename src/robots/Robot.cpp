#include "robots/Robot.h"

namespace planex
{

Robot::Robot(MessageLog* log) : PRMComponent("Robot")
{
    setLog(log);
}

} // namespace planex
