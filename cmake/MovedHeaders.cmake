# Headers that moved to another folder or were renamed with their class. The installed
# package keeps a forwarding header under each former name, so that programs written against
# an earlier layout still compile; a renamed class keeps its former name as an alias
# (third field: FORMER=CURRENT).
set(PLANEX_MOVED_HEADERS
  "components/GraphConstruction.h graphconstruction/GraphConstruction.h"
  "components/GraphConstructionFromComponents.h graphconstruction/GraphConstructionFromComponents.h"
  "components/GraphConstructionFromFile.h graphconstruction/GraphConstructionFromFile.h"
  "components/MessageLog.h core/MessageLog.h"
  "components/PRMComponent.h core/PRMComponent.h"
  "components/PRMComponents.h planner/PRMComponents.h"
  "components/PRMParameter.h core/PRMParameter.h"
  "components/PRMParameters.h core/PRMParameters.h"
  "components/Queries.h queries/Queries.h"
  "components/QueriesNoQueries.h queries/QueriesNoQueries.h"
  "components/QueryAdding.h queries/QueryAdding.h"
  "components/QueryAddingConstructionStep.h queries/QueryAddingConstructionStep.h"
  "components/QueryAddingQueryPhase.h queries/QueryAddingQueryPhase.h"
  "components/QueryFromFile.h queries/QueryFromFile.h"
  "components/Statistic.h core/Statistic.h"
  "components/Termination.h termination/Termination.h"
  "components/TerminationMaxNodes.h termination/TerminationMaxNodes.h"
  "components/TerminationQueryConnected.h termination/TerminationQueryConnected.h"
  "components/TerminationRunningTime.h termination/TerminationRunningTime.h"
  "components/TerminationVarianceKiller.h termination/TerminationVarianceKiller.h"
  "components/TerminationVisibility.h termination/TerminationVisibility.h"
  "graph/CConnectedComponents.h roadmap/CConnectedComponents.h"
  "graph/CDijkstra.h search/CDijkstra.h"
  "graph/CGraph.h roadmap/CGraph.h"
  "graph/CVertex.h roadmap/CVertex.h"
  "graph/MetricTree.h neighbors/MetricTree.h"
  "graph/Neighbor.h neighbors/Neighbor.h"
  "graph/NeighborCC.h neighbors/NeighborCC.h"
  "graph/NeighborCollector.h neighbors/NeighborCollector.h"
  "graph/NeighborForest.h neighbors/NeighborForest.h"
  "graph/NeighborHeuristicLoop.h neighbors/NeighborHeuristicLoop.h"
  "graph/NeighborIndex.h neighbors/NeighborIndex.h"
  "graph/NeighborNearestK.h neighbors/NeighborNearestK.h"
  "graph/NeighborVisibilitySampling.h neighbors/NeighborVisibilitySampling.h"
  "graph/PriorityQueue.h search/PriorityQueue.h"
  "planner/PRMEvent.h core/PRMEvent.h"
  "robots/LocalPlanner.h localplanners/LocalPlanner.h"
  "robots/LocalPlannerRotateAtS.h localplanners/LocalPlannerRotateAtS.h"
  "robots/LocalPlannerStraightLine.h localplanners/LocalPlannerStraightLine.h"
  "robots/LocalPlannerStraightLineCertified.h localplanners/LocalPlannerStraightLineCertified.h"
  "robots/LocalPlannerStraightLineInc.h localplanners/LocalPlannerStraightLineInc.h"
  "robots/LocalPlannerStraightLineRes.h localplanners/LocalPlannerStraightLineRes.h"
  "robots/Metric.h metrics/Metric.h"
  "robots/MetricWeightedEuclidean.h metrics/MetricWeightedEuclidean.h"
  "robots/RigidBodyInterpolator.h metrics/RigidBodyInterpolator.h"
  "optimization/OptimizationArticulated.h optimization/OptimizationRaiseClearance.h OptimizationArticulated=OptimizationRaiseClearance"
  "optimization/OptimizationClearance.h optimization/OptimizationRetractToMedialAxis.h OptimizationClearance=OptimizationRetractToMedialAxis"
  "optimization/OptimizationClearance2.h optimization/OptimizationMinimalClearance.h OptimizationClearance2=OptimizationMinimalClearance"
  "optimization/OptimizationSmooting.h optimization/OptimizationSmoothing.h OptimizationSmooting=OptimizationSmoothing"
)

foreach(entry IN LISTS PLANEX_MOVED_HEADERS)
  separate_arguments(entry)
  list(GET entry 0 former)
  list(GET entry 1 current)
  set(alias "")
  list(LENGTH entry fields)
  if(fields GREATER 2)
    list(GET entry 2 names)
    string(REPLACE "=" ";" names ${names})
    list(GET names 0 former_class)
    list(GET names 1 current_class)
    set(alias "namespace planex\n{\nusing ${former_class} = ${current_class};\n}\n")
  endif()
  get_filename_component(former_directory ${former} DIRECTORY)
  set(forwarding ${CMAKE_CURRENT_BINARY_DIR}/forwarding/${former})
  file(GENERATE OUTPUT ${forwarding}
    CONTENT "#pragma once\n// Moved: ${current}\n#include \"${current}\"\n${alias}")
  install(FILES ${forwarding} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/planex/${former_directory})
endforeach()
