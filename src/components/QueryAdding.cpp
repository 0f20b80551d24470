/*
 * Builds the "Adding method" family with no methods, linked to the shared message log.
 */
#include "components/QueryAdding.h"

namespace planex
{

QueryAdding::QueryAdding(MessageLog* log) : PRMComponent("Adding method")
{
    setLog(log);
}

} // namespace planex
