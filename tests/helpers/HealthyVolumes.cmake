# The healthy-volume sweep's maker and oracles: a test runs a few volumes of
# it, bench_healthy_volume_sweep hundreds. No test framework in it, so the
# benchmarks' build (no tests) has it too.
include_guard(GLOBAL)
add_library(vc_healthyvolumes STATIC
  ${CMAKE_CURRENT_LIST_DIR}/HealthyVolumeOracle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HealthyVolumeShape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HealthyVolumeSweep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HealthyVolumeWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SweepNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SweepTools.cpp)
target_include_directories(vc_healthyvolumes PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(vc_healthyvolumes PUBLIC vc_funclayer vc_platform)
vc_set_warnings(vc_healthyvolumes)
