# The programs' version, as `vorx --version` and `vorxkit --version` say it and their --help's
# first line: the project's version (project() in CMakeLists.txt, the same as debian/changelog's),
# and in a git checkout what `git describe` says of it besides. The header is written at every
# build (a commit changes what git says) and only when its text changes, so nothing rebuilds
# for nothing. A copy of the tree without .git (a release, the Debian package) says the
# project's version alone.
set(VORX_VERSION_HEADER ${CMAKE_BINARY_DIR}/version/vorx_version.h)
find_package(Git QUIET)
add_custom_target(vorx_version_header
  COMMAND ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION} -DSOURCE=${CMAKE_SOURCE_DIR} -DGIT=${GIT_EXECUTABLE}
          -DOUT=${VORX_VERSION_HEADER} -P ${CMAKE_SOURCE_DIR}/dist/write_version.cmake
  BYPRODUCTS ${VORX_VERSION_HEADER}
  COMMENT "The programs' version")
add_library(vorx_version INTERFACE)
target_include_directories(vorx_version INTERFACE ${CMAKE_BINARY_DIR}/version)
add_dependencies(vorx_version vorx_version_header)

add_test(NAME version COMMAND ${CMAKE_SOURCE_DIR}/tools/check_version ${CMAKE_SOURCE_DIR} $<TARGET_FILE:vorx>
         $<TARGET_FILE:vorxkit>)
