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

# vc_glob_sources(<out> <folders...>): every .cpp and .h below the folders
# (folders that do not exist yet give nothing).
function(vc_glob_sources out)
  set(srcs)
  foreach(folder ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
    list(APPEND srcs ${found})
  endforeach()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# vc_autogen_follows_sources(<name> <srcs>): moc's step reruns on its own
# only when a file it read changes; a file newly added to a globbed folder is
# not one of those. So when the list of files changes, its stamp goes.
function(vc_autogen_follows_sources name)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen_sources.txt)
  set(old "")
  if(EXISTS ${list_file})
    file(READ ${list_file} old)
  endif()
  if(NOT old STREQUAL "${ARGN}")
    file(WRITE ${list_file} "${ARGN}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
  endif()
endfunction()

# vc_qt_library(<name> FOLDERS <folders...> [EXCLUDE <regex>]): one static
# library of the interface made of every .cpp below the folders, with moc run
# on the Q_OBJECT classes of their headers. Folders are filled by later work
# without touching CMake.
function(vc_qt_library name)
  cmake_parse_arguments(arg "" "EXCLUDE" "FOLDERS" ${ARGN})
  vc_glob_sources(srcs ${arg_FOLDERS})
  if(arg_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${arg_EXCLUDE}")
  endif()
  add_library(${name} STATIC ${srcs})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  vc_autogen_follows_sources(${name} ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  vc_set_warnings(${name})
endfunction()

# vc_qt_test_executable(<name> FOLDERS <folders...> LIBS <libs...>): one
# GoogleTest executable of interface tests made of every .cpp below the
# folders. Its main makes the QApplication on the offscreen platform, with the
# Inter font at a fixed 1x scale, and keeps the user's settings out of reach.
function(vc_qt_test_executable name)
  cmake_parse_arguments(arg "" "" "FOLDERS;LIBS" ${ARGN})
  vc_glob_sources(srcs ${arg_FOLDERS})
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    return()
  endif()
  add_executable(${name} ${srcs})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  vc_autogen_follows_sources(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} vc_uitestsupport vc_testsupport Qt6::Test GTest::gtest GTest::gmock)
  vc_set_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600 ENVIRONMENT "VC_SOURCE_DIR=${PROJECT_SOURCE_DIR};QT_QPA_PLATFORM=offscreen")
endfunction()
