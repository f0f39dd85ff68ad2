# The engine as the web page's module, built with emscripten, twice: velmo-engine.js (the
# loader, which the worker loads with importScripts and starts as VelmoEngine()) and
# velmo-engine.wasm search on one thread and run on any page; velmo-engine-threads.js, .wasm
# and .worker.js search on threads (emscripten's pthreads, each a worker of a pool made at
# start-up) and need a cross-origin isolated page, whose memory can be shared. Both are the
# engine library under web_main.cpp's entry points. The files of the folder VELMO_WEB_FILES
# (the book, the endgame tables) become the engine's working folder in the module's virtual
# file system, in the module's .data file; the settings file is written
# there at start-up, in memory. The page (web/) and the npm packages it uses are copied beside
# them, into VELMO_WEB_OUT.
set(VELMO_WEB_FILES "" CACHE PATH "Folder whose files become the engine's working folder")
set(VELMO_WEB_OUT "${CMAKE_BINARY_DIR}/page" CACHE PATH "Folder of the page and the module")

# The default settings ask for 36 MB of hash tables, and the UCI options for more: the memory
# grows up to 1 GB, and a request beyond that fails as the engine expects (malloc gives null)
# instead of ending the module.
set(VELMO_WEB_LINK_OPTIONS
  -sMODULARIZE=1 -sEXPORT_NAME=VelmoEngine
  -sINITIAL_MEMORY=64mb -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=1gb -sABORTING_MALLOC=0
  -sEXPORTED_FUNCTIONS=_velmo_start,_velmo_line,_velmo_run,_velmo_threads,_main
  -sEXPORTED_RUNTIME_METHODS=ccall,FS)

add_executable(velmo-web src/interface/web_main.cpp)
target_link_libraries(velmo-web PRIVATE velmo_engine)
set_target_properties(velmo-web PROPERTIES OUTPUT_NAME velmo-engine SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY "${VELMO_WEB_OUT}")
target_link_options(velmo-web PRIVATE ${VELMO_WEB_LINK_OPTIONS} -sENVIRONMENT=worker)
if(VELMO_WEB_FILES)
  file(GLOB VELMO_WEB_FILE_LIST CONFIGURE_DEPENDS "${VELMO_WEB_FILES}/*")
  target_link_options(velmo-web PRIVATE "SHELL:--preload-file ${VELMO_WEB_FILES}@/")
  set_property(TARGET velmo-web APPEND PROPERTY LINK_DEPENDS ${VELMO_WEB_FILE_LIST})
endif()

# The threaded module: the library compiled again with atomics and shared memory. The worker
# gives the pool's size (Module.threadPool: the threads less the engine's own) and the
# module's address for the pool's workers; a pool once made does not grow (a thread that
# found it empty would wait for the worker's event loop, which a search never returns to), so
# a thread beyond it fails at once, and the engine asks for no more (LimitSearchThreads). Each
# thread's stack is the size of the engine's own; its working folder is in its own .data.
add_library(velmo_engine_threads STATIC ${VELMO_ENGINE_SOURCES})
target_include_directories(velmo_engine_threads PUBLIC src)
target_compile_options(velmo_engine_threads PUBLIC -pthread)
add_executable(velmo-web-threads src/interface/web_main.cpp)
target_link_libraries(velmo-web-threads PRIVATE velmo_engine_threads)
set_target_properties(velmo-web-threads PROPERTIES OUTPUT_NAME velmo-engine-threads SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY "${VELMO_WEB_OUT}")
target_link_options(velmo-web-threads PRIVATE ${VELMO_WEB_LINK_OPTIONS} -pthread
  -sENVIRONMENT=worker -sPTHREAD_POOL_SIZE=Module.threadPool -sPTHREAD_POOL_SIZE_STRICT=2
  -sDEFAULT_PTHREAD_STACK_SIZE=5mb -Wno-pthreads-mem-growth)
if(VELMO_WEB_FILES)
  target_link_options(velmo-web-threads PRIVATE "SHELL:--preload-file ${VELMO_WEB_FILES}@/")
  set_property(TARGET velmo-web-threads APPEND PROPERTY LINK_DEPENDS ${VELMO_WEB_FILE_LIST})
endif()

# The page's own files (its app manifest and icons too), and from the npm packages (installed
# in web/node_modules by npm ci) what the page loads: the board's modules and pictures, the
# rules' module, their licences. Then the list of the files the service worker keeps for use
# offline, offline-files.json.
file(GLOB VELMO_WEB_PAGE_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/web/*.html"
  "${CMAKE_SOURCE_DIR}/web/*.css" "${CMAKE_SOURCE_DIR}/web/*.js"
  "${CMAKE_SOURCE_DIR}/web/*.webmanifest")
set(VELMO_WEB_MODULES "${CMAKE_SOURCE_DIR}/web/node_modules")
set(VELMO_WEB_VENDOR "${VELMO_WEB_OUT}/vendor")
add_custom_target(velmo-web-page ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory "${VELMO_WEB_VENDOR}/cm-chessboard"
    "${VELMO_WEB_VENDOR}/chess.js"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VELMO_WEB_PAGE_FILES} "${VELMO_WEB_OUT}"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${CMAKE_SOURCE_DIR}/web/icons" "${VELMO_WEB_OUT}/icons"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${VELMO_WEB_MODULES}/cm-chessboard/src"
    "${VELMO_WEB_VENDOR}/cm-chessboard/src"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${VELMO_WEB_MODULES}/cm-chessboard/assets"
    "${VELMO_WEB_VENDOR}/cm-chessboard/assets"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${VELMO_WEB_MODULES}/cm-chessboard/LICENSE"
    "${VELMO_WEB_VENDOR}/cm-chessboard"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${VELMO_WEB_MODULES}/chess.js/dist/esm/chess.js"
    "${VELMO_WEB_MODULES}/chess.js/LICENSE" "${VELMO_WEB_VENDOR}/chess.js"
  COMMENT "Copying the page and its npm packages into ${VELMO_WEB_OUT}"
  VERBATIM)
add_custom_target(velmo-web-offline-list ALL
  COMMAND ${CMAKE_COMMAND} -DVELMO_WEB_OUT=${VELMO_WEB_OUT} -P
    "${CMAKE_SOURCE_DIR}/cmake/web_offline_list.cmake"
  COMMENT "Listing the page's files for use offline"
  VERBATIM)
add_dependencies(velmo-web-offline-list velmo-web velmo-web-threads velmo-web-page)
