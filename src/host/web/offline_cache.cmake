# Writes OUT/sw.js from WORKER (src/host/web/page/sw.js) for the files FILES of OUT it keeps for
# offline use: @VORX_WEB_SHELL@ is their list (with ./, the page as a folder's address) and
# @VORX_WEB_BUILD@ a digest of them and of the worker, which names its cache. The file is
# written only when it changes (`cmake -P`, run by the web build after every link).
set(digests "")
set(shell "'./'")
foreach(f IN LISTS FILES WORKER)
  if(IS_ABSOLUTE ${f})
    file(SHA256 ${f} digest)
  else()
    file(SHA256 ${OUT}/${f} digest)
    string(APPEND shell ", '${f}'")
  endif()
  string(APPEND digests "${f} ${digest}\n")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING ${build} 0 16 VORX_WEB_BUILD)
set(VORX_WEB_SHELL "${shell}")
configure_file(${WORKER} ${OUT}/sw.js @ONLY)
