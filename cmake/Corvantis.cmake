# Shared build helpers: every subsystem library and test folder is declared through these,
# so warnings, include paths and test environment stay the same everywhere.

function(corvantis_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Sources included into a unity batch count as headers to GCC, so fixtures in anonymous
    # namespaces would be reported as if a header had declared them.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(CORVANTIS_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# corvantis_library(<name> [DEPS <targets...>])
# Builds every .cpp in the calling folder into a static library `corvantis_<name>`.
# Headers are included as "<folder>/Header.h" relative to src/.
function(corvantis_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(corvantis_${name} STATIC ${sources})
  target_include_directories(corvantis_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(corvantis_${name} PUBLIC ${ARG_DEPS})
  corvantis_warnings(corvantis_${name})
endfunction()

# corvantis_tests(<name> [GUI] [APART <gtest pattern>] [DEPS <targets...>])
# One test executable per folder of tests/, discovered into CTest. GUI gives it a QApplication.
# APART leaves the matching tests out of discovery: the folder adds them as CTest entries of
# their own, run where they can run (a private bus with a real daemon, say).
function(corvantis_tests name)
  cmake_parse_arguments(ARG "GUI" "APART" "DEPS" ${ARGN})
  set(support corvantis_testsupport)
  if(ARG_GUI)
    set(support corvantis_testsupport_gui)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${support} ${ARG_DEPS})
  corvantis_warnings(test_${name})
  # The code under test is the optimised libraries the programs link. The tests' own code
  # (assertion macros by the thousand) compiles in about 60 % of the time at -O1 and runs no
  # slower that anyone would notice; precompiled headers were measured too and cost more than
  # they saved on top of unity batches.
  target_compile_options(test_${name} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)
  # The code under test loads its modules from the build tree.
  get_property(modules GLOBAL PROPERTY CORVANTIS_MODULES)
  if(modules)
    add_dependencies(test_${name} ${modules})
  endif()
  set(filter)
  if(ARG_APART)
    set(filter TEST_FILTER "-${ARG_APART}")
  endif()
  gtest_discover_tests(test_${name}
    ${filter}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TZ=Europe/Berlin;LANG=C.UTF-8;LC_ALL=C.UTF-8;QT_QPA_PLATFORM=offscreen"
               TIMEOUT 300)
endfunction()

# corvantis_module(<name> SOURCES <files...> [DEPS <targets...>])
# A shared object loaded at run time (util/LoadableModule): `corvantis-<name>.so`, built beside
# the program and installed beside it. Its code links only Qt and system libraries, never the
# program's static libraries, so nothing of the program is copied into it; --no-undefined
# turns a missed dependency into a link error instead of a failed load.
function(corvantis_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(corvantis_module_${name} MODULE ${ARG_SOURCES})
  set_target_properties(corvantis_module_${name} PROPERTIES
    OUTPUT_NAME "corvantis-${name}" PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY "${CORVANTIS_MODULE_BUILD_DIR}"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(corvantis_module_${name} PRIVATE "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(corvantis_module_${name} PRIVATE ${ARG_DEPS})
  target_link_options(corvantis_module_${name} PRIVATE -Wl,--no-undefined -Wl,--as-needed)
  corvantis_warnings(corvantis_module_${name})
  install(TARGETS corvantis_module_${name} LIBRARY DESTINATION bin)
  set_property(GLOBAL APPEND PROPERTY CORVANTIS_MODULES corvantis_module_${name})
endfunction()
