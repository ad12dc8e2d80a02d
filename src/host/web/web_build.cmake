# The web build (emcmake cmake, driven by `make web`): the program, the machine and the web host
# compiled to WebAssembly, with libxmp built for it beforehand (tools/web/build_libxmp) and the
# fonts the native build converted. Output: index.html, reader.js, sound.js, vorx.js and
# vorx.wasm in VORX_WEB_OUT.
set(VORX_WEB_XMP_PREFIX "" CACHE PATH "libxmp built with emscripten (include/ and lib/libxmp.a)")
set(VORX_WEB_GENERATED "" CACHE PATH "the native build's generated/ folder (text_font.cpp, bios_fonts.cpp)")
set(VORX_WEB_OUT "${CMAKE_BINARY_DIR}/page" CACHE PATH "where the page goes")

# Exceptions carry the program's end and a closed machine up to machine::run, as natively.
add_compile_options(-fexceptions)

file(GLOB_RECURSE VORX_PROGRAM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/program/*.cpp)
add_library(vorx_program STATIC ${VORX_PROGRAM_SOURCES})
set(VORX_PROGRAM_INCLUDE ${CMAKE_BINARY_DIR}/program_include)
configure_file(${CMAKE_SOURCE_DIR}/src/machine/machine.h ${VORX_PROGRAM_INCLUDE}/machine/machine.h COPYONLY)
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/program ${VORX_PROGRAM_INCLUDE}/program SYMBOLIC)
target_include_directories(vorx_program PRIVATE ${VORX_PROGRAM_INCLUDE})

# XMP_SYM_VISIBILITY: xmp.h 4.5 otherwise includes emscripten.h inside its extern "C" block,
# which C++ does not compile; with it the declarations only say their visibility.
add_library(web_xmp STATIC IMPORTED)
set_target_properties(web_xmp PROPERTIES IMPORTED_LOCATION ${VORX_WEB_XMP_PREFIX}/lib/libxmp.a
  INTERFACE_INCLUDE_DIRECTORIES ${VORX_WEB_XMP_PREFIX}/include INTERFACE_COMPILE_DEFINITIONS XMP_SYM_VISIBILITY)

file(GLOB VORX_MACHINE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/machine/*.cpp)
add_library(vorx_machine STATIC ${VORX_MACHINE_SOURCES} ${VORX_WEB_GENERATED}/text_font.cpp
  ${VORX_WEB_GENERATED}/bios_fonts.cpp)
target_include_directories(vorx_machine PUBLIC ${CMAKE_SOURCE_DIR}/src ${VORX_WEB_GENERATED})
target_link_libraries(vorx_machine PUBLIC web_xmp)

set(VORX_WEB_HOST_SOURCES web_host.cpp web_keys.cpp pc_keys.cpp held_input.cpp pacing.cpp window_layout.cpp)
list(TRANSFORM VORX_WEB_HOST_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/src/host/)
add_executable(vorx ${VORX_WEB_HOST_SOURCES} ${CMAKE_SOURCE_DIR}/src/kit/cp852.cpp)
target_include_directories(vorx PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(vorx PRIVATE vorx_program vorx_machine)
set_target_properties(vorx PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORX_WEB_OUT} SUFFIX .js)
# ASYNCIFY lets a frame wait for the browser in the middle of the program's call into the
# machine; its stack holds the program's calls down to that wait.
target_link_options(vorx PRIVATE -fexceptions -sASYNCIFY -sASYNCIFY_STACK_SIZE=262144
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -sEXPORTED_RUNTIME_METHODS=FS
  -sEXIT_RUNTIME=0)

foreach(page index.html reader.js sound.js)
  configure_file(${CMAKE_SOURCE_DIR}/src/host/web_page/${page} ${VORX_WEB_OUT}/${page} COPYONLY)
endforeach()
