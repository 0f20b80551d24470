/*
 * The "In query phase" method, which keeps every default of its base.
 */
#include "queries/QueryAddingQueryPhase.h"

namespace planex
{

QueryAddingQueryPhase::QueryAddingQueryPhase() : QueryAdding("In query phase") {}

} // namespace planex
