# Shared warning set for our own targets.
function(vc_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# vc_layer_library(<name> <folder>): one static library per layer, made of every
# .cpp below <folder>. Folders are added by later work without touching CMake.
function(vc_layer_library name folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT srcs)
    # A layer without code yet still exists as a target so others can link it.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  vc_set_warnings(${name})
endfunction()

# vc_test_executable(<name> <folder> <libs...>): one GoogleTest executable made
# of every .cpp below <folder>; each test case is registered with CTest.
function(vc_test_executable name folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} vc_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  vc_set_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600 ENVIRONMENT "VC_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# vc_layer_link(<name> <libs...>): link a layer to the layers below it, whether
# it already holds code (static) or not yet (interface).
function(vc_layer_link name)
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${ARGN})
  else()
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()
