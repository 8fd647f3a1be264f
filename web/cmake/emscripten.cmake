# The WebAssembly build (emscripten): what the native build finds with
# find_package comes from the web third-party prefix (web/third_party.sh) or,
# for header-only libraries, from Debian's headers through a narrow include dir.

set(DUSKWARD_WEB_PREFIX "${CMAKE_BINARY_DIR}/third_party/prefix" CACHE PATH
  "Prefix of the libraries built for the web by web/third_party.sh")
option(DUSKWARD_WEB_LTO "Link-time optimisation of the web build" ON)
set(DUSKWARD_BENCH OFF CACHE BOOL "" FORCE)

# libc++ of this emscripten lacks <coroutine> and std::bit_cast; the shim for
# <coroutine> wraps the experimental one on purpose.
add_compile_options("SHELL:-isystem ${CMAKE_SOURCE_DIR}/web/shims" -Wno-deprecated-experimental-coroutine)

# Exceptions as wasm instructions: the fastest model that keeps try/catch
# working. Float-to-int conversions without range-check branches, and
# memcpy/memset as single instructions: every browser with WebGL 2 and wasm
# exceptions has both.
set(DUSKWARD_WEB_EH -fwasm-exceptions CACHE STRING "Exception model of the web build")
set(duskward_web_codegen ${DUSKWARD_WEB_EH} -mnontrapping-fptoint -mbulk-memory)
if(DUSKWARD_WEB_LTO)
  list(APPEND duskward_web_codegen -flto)
endif()
add_compile_options(${duskward_web_codegen})
add_link_options(${duskward_web_codegen})
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  # Binaryen's heaviest optimisation after emcc's own: a few per cent faster matches.
  add_link_options(-sBINARYEN_EXTRA_PASSES=-O4)
endif()

# Whole-archive linking keeps the self-registering scripts (CMake 3.25 knows no
# WHOLE_ARCHIVE feature for this platform).
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE
  "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

if(NOT EXISTS "${DUSKWARD_WEB_PREFIX}/lib/libsqlite3.a")
  message(FATAL_ERROR "No web SQLite in ${DUSKWARD_WEB_PREFIX}: run web/third_party.sh first (scripts/web.sh does)")
endif()
add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES
  IMPORTED_LOCATION "${DUSKWARD_WEB_PREFIX}/lib/libsqlite3.a"
  INTERFACE_INCLUDE_DIRECTORIES "${DUSKWARD_WEB_PREFIX}/include")

# Header-only libraries from Debian, each through a folder holding only it, so
# no host header ever shadows the wasm system headers.
set(duskward_web_headers "${CMAKE_BINARY_DIR}/host-headers")
function(duskward_web_header_lib target name)
  if(NOT EXISTS "/usr/include/${name}")
    message(FATAL_ERROR "/usr/include/${name} is missing (install the Debian package that ships it)")
  endif()
  file(MAKE_DIRECTORY "${duskward_web_headers}/${target}")
  file(CREATE_LINK "/usr/include/${name}" "${duskward_web_headers}/${target}/${name}" SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${duskward_web_headers}/${target}")
endfunction()
duskward_web_header_lib(nlohmann_json::nlohmann_json nlohmann)

# strtod through its exact fast path (web/shims/fast_strtod.cpp).
add_link_options("LINKER:--wrap=strtod")

# Called once every target exists: the link settings of the web executables.
function(duskward_web_finish)
  target_sources(duskward_core PRIVATE "${CMAKE_SOURCE_DIR}/web/shims/fast_strtod.cpp")
  if(TARGET duskward-driver)
    # Under node the driver reads the content and the save through the host's
    # own file system, like the native driver.
    target_link_options(duskward-driver PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sFETCH=1
      -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
    # The same driver for a page: the content is packed into its data file
    # under /content, and the page gives the arguments and reads the answers.
    add_executable(duskward-driver-web "${CMAKE_SOURCE_DIR}/apps/driver/main.cpp")
    target_link_libraries(duskward-driver-web PRIVATE duskward_driver_lib)
    target_link_options(duskward-driver-web PRIVATE -sENVIRONMENT=web -sFETCH=1 -sFETCH_SUPPORT_INDEXEDDB=0 -sALLOW_MEMORY_GROWTH=1
      -sEXIT_RUNTIME=1 -sINVOKE_RUN=0 "-sEXPORTED_RUNTIME_METHODS=[callMain,FS]" "SHELL:--preload-file ${DUSKWARD_CONTENT_DIR}@/content"
      "SHELL:--exclude-file ${DUSKWARD_CONTENT_DIR}/tools" "SHELL:--exclude-file ${DUSKWARD_CONTENT_DIR}/paths")
  endif()
endfunction()
