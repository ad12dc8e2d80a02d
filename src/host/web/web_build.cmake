# The web build (emcmake cmake, driven by `make web`): the program, the machine and the web host
# compiled to WebAssembly from the same layer folders as the native build, with libxmp built for
# it beforehand (tools/web/build_libxmp) and the fonts the native build converted. Output:
# index.html, reader.js, picture.js, machine_client.js, sound.js, touch.js, place.js, history.js,
# bookmarks.js, volume.js, embed.js, zip.js, manifest.webmanifest,
# vorx.svg (the icon), sw.js (the service worker), the machine's side (machine_worker.js, machine.js,
# drawing.js), vorx.js and vorx.wasm in VORX_WEB_OUT.
set(VORX_WEB_XMP_PREFIX "" CACHE PATH "libxmp built with emscripten (include/ and lib/libxmp.a)")
set(VORX_WEB_GENERATED "" CACHE PATH "the native build's generated/ folder (text_font.cpp, bios_fonts.cpp)")
set(VORX_WEB_OUT "${CMAKE_BINARY_DIR}/page" CACHE PATH "where the page goes")
set(VORX_GENERATED ${VORX_WEB_GENERATED})

# Exceptions carry the program's end and a closed machine up to machine::run, as natively.
add_compile_options(-fexceptions)
# Block copies as one instruction of WebAssembly's bulk memory (every browser since 2021) rather
# than a loop: the host moves a panned picture's rows where they stand.
add_compile_options(-mbulk-memory)

# XMP_SYM_VISIBILITY: xmp.h 4.5 otherwise includes emscripten.h inside its extern "C" block,
# which C++ does not compile; with it the declarations only say their visibility.
add_library(web_xmp STATIC IMPORTED)
set_target_properties(web_xmp PROPERTIES IMPORTED_LOCATION ${VORX_WEB_XMP_PREFIX}/lib/libxmp.a
  INTERFACE_INCLUDE_DIRECTORIES ${VORX_WEB_XMP_PREFIX}/include INTERFACE_COMPILE_DEFINITIONS XMP_SYM_VISIBILITY)
set(VORX_XMP web_xmp)

# The page around the web host's executable (src/host/CMakeLists.txt makes it).
function(vorx_web_page target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORX_WEB_OUT} SUFFIX .js)
  # ASYNCIFY lets a frame wait for the browser in the middle of the program's call into the
  # machine; its stack holds the program's calls down to that wait. It runs in the page's worker,
  # or on the page itself where the browser has no worker for it.
  target_link_options(${target} PRIVATE -fexceptions -sASYNCIFY -sASYNCIFY_STACK_SIZE=262144
    -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web,worker -sFORCE_FILESYSTEM=1 -sEXPORTED_RUNTIME_METHODS=FS
    -sEXIT_RUNTIME=0)
  set(page_files index.html reader.js picture.js machine_client.js machine_worker.js machine.js drawing.js sound.js
    zip.js place.js history.js bookmarks.js volume.js embed.js
    touch.js manifest.webmanifest words.js textview.js speech.js help.js motion.js)
  foreach(page ${page_files})
    configure_file(${PROJECT_SOURCE_DIR}/src/host/web/page/${page} ${VORX_WEB_OUT}/${page} COPYONLY)
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/dist/desktop/vorx.svg ${VORX_WEB_OUT}/vorx.svg COPYONLY)
  # The service worker, written at every build with its cache named by a digest of the files it
  # keeps for offline use: a build that changes any of them replaces the cache.
  set(kept ${page_files} vorx.js vorx.wasm vorx.svg)
  add_custom_target(${target}_offline ALL
    COMMAND ${CMAKE_COMMAND} -DOUT=${VORX_WEB_OUT} -DWORKER=${PROJECT_SOURCE_DIR}/src/host/web/page/sw.js
            "-DFILES=${kept}" -P ${PROJECT_SOURCE_DIR}/src/host/web/offline_cache.cmake
    BYPRODUCTS ${VORX_WEB_OUT}/sw.js VERBATIM)
  add_dependencies(${target}_offline ${target})
endfunction()
