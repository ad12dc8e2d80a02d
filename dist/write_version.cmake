# Writes OUT, the header that defines VORX_VERSION: VERSION, and where SOURCE is a git checkout
# (and GIT names git) "VERSION (git DESCRIBE)". Run by dist/version.cmake at every build.
set(text "${VERSION}")
if(GIT AND EXISTS "${SOURCE}/.git")
  execute_process(COMMAND "${GIT}" describe --tags --always --dirty WORKING_DIRECTORY "${SOURCE}"
                  OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND described)
    set(text "${VERSION} (git ${described})")
  endif()
endif()
set(header "// Written by the build (dist/write_version.cmake).\n#pragma once\n#define VORX_VERSION \"${text}\"\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL header)
  file(WRITE "${OUT}" "${header}")
endif()
