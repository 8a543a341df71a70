# CLI11 and nlohmann-json, the header-only libraries of matkit's commands,
# as the targets CLI11::CLI11 and nlohmann_json::nlohmann_json.
# CORVANE_HEADER_ONLY_LIBRARIES_FOUND tells whether both are there.
#
# Natively they come from their CMake packages. A build for another system
# takes the same headers, but not through those packages: their targets name
# the build system's whole include folder, whose C library headers would
# then stand before the cross compiler's own. It sees links to the two
# libraries' folders alone.
set(CORVANE_HEADER_ONLY_LIBRARIES_FOUND OFF)
if(NOT CMAKE_CROSSCOMPILING)
  find_package(CLI11 CONFIG QUIET)
  find_package(nlohmann_json CONFIG QUIET)
  if(CLI11_FOUND AND nlohmann_json_FOUND)
    set(CORVANE_HEADER_ONLY_LIBRARIES_FOUND ON)
  endif()
  return()
endif()

find_path(CORVANE_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
find_path(CORVANE_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT CORVANE_CLI11_INCLUDE OR NOT CORVANE_JSON_INCLUDE)
  return()
endif()
set(headers ${CMAKE_CURRENT_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${headers})
file(CREATE_LINK ${CORVANE_CLI11_INCLUDE}/CLI ${headers}/CLI SYMBOLIC)
file(CREATE_LINK ${CORVANE_JSON_INCLUDE}/nlohmann ${headers}/nlohmann SYMBOLIC)
foreach(library CLI11::CLI11 nlohmann_json::nlohmann_json)
  add_library(${library} INTERFACE IMPORTED)
  set_target_properties(${library} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${headers})
endforeach()
set(CORVANE_HEADER_ONLY_LIBRARIES_FOUND ON)
