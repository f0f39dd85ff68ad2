# Writes VELMO_WEB_OUT/offline-files.json: the page's files that its service worker keeps for
# use offline (the page, its modules and styles, both engine modules with their .wasm, .data
# and thread workers, the app manifest, the icons, the npm packages' files), as addresses
# relative to the page. The service worker itself is not kept: the browser keeps it.
file(GLOB top RELATIVE "${VELMO_WEB_OUT}" "${VELMO_WEB_OUT}/*.html" "${VELMO_WEB_OUT}/*.js"
  "${VELMO_WEB_OUT}/*.css" "${VELMO_WEB_OUT}/*.wasm" "${VELMO_WEB_OUT}/*.data"
  "${VELMO_WEB_OUT}/*.webmanifest")
file(GLOB_RECURSE nested RELATIVE "${VELMO_WEB_OUT}" "${VELMO_WEB_OUT}/vendor/*"
  "${VELMO_WEB_OUT}/icons/*")
set(files ${top} ${nested})
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(json "[\n")
set(first TRUE)
foreach(file IN LISTS files)
  if(NOT first)
    string(APPEND json ",\n")
  endif()
  string(APPEND json "  \"${file}\"")
  set(first FALSE)
endforeach()
string(APPEND json "\n]\n")
file(WRITE "${VELMO_WEB_OUT}/offline-files.json.new" "${json}")
file(COPY_FILE "${VELMO_WEB_OUT}/offline-files.json.new" "${VELMO_WEB_OUT}/offline-files.json"
  ONLY_IF_DIFFERENT)
file(REMOVE "${VELMO_WEB_OUT}/offline-files.json.new")
