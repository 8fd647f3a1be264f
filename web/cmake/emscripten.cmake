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
# clang 14 takes a coroutine that starts itself again for endless recursion.
add_compile_options(-Wno-infinite-recursion)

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
duskward_web_header_lib(TinyGLTF::header tiny_gltf.h)
# stb's own folder holds nothing else; the client compiles the implementations.
add_library(PkgConfig::STB INTERFACE IMPORTED)
set_target_properties(PkgConfig::STB PROPERTIES INTERFACE_INCLUDE_DIRECTORIES /usr/include/stb)

# The client: SDL2 from the web prefix, and WebGL 2 (OpenGL ES
# 3.0) where the desktop loads OpenGL through libepoxy (web/shims/epoxy/gl.h).
if(DUSKWARD_CLIENT)
  foreach(lib SDL2)
    if(NOT EXISTS "${DUSKWARD_WEB_PREFIX}/lib/lib${lib}.a")
      message(FATAL_ERROR "No web ${lib} in ${DUSKWARD_WEB_PREFIX}: run web/third_party.sh first (scripts/web.sh does)")
    endif()
    add_library(${lib}::${lib} STATIC IMPORTED)
    set_target_properties(${lib}::${lib} PROPERTIES IMPORTED_LOCATION "${DUSKWARD_WEB_PREFIX}/lib/lib${lib}.a"
      INTERFACE_INCLUDE_DIRECTORIES "${DUSKWARD_WEB_PREFIX}/include/SDL2")
  endforeach()
  add_library(PkgConfig::EPOXY INTERFACE IMPORTED)
  # The two fonts, cut down to the characters the text renderer bakes.
  set(DUSKWARD_FONT "/fonts/DejaVuSans.ttf" CACHE FILEPATH "TTF font for the client's text")
  set(DUSKWARD_FONT_BOLD "/fonts/DejaVuSans-Bold.ttf" CACHE FILEPATH "Bold TTF font")
  set(DUSKWARD_WEB_FONTS "${CMAKE_BINARY_DIR}/fonts" CACHE PATH "The subset fonts packed into the web data file")
endif()

# strtod through its exact fast path (web/shims/fast_strtod.cpp).
add_link_options("LINKER:--wrap=strtod")

# The fonts for the data file, cut down to the characters client/font.cpp bakes
# (its kRanges list, read here so the two never disagree).
function(duskward_web_fonts out_var)
  find_program(DUSKWARD_PYFTSUBSET pyftsubset REQUIRED)
  file(READ "${CMAKE_SOURCE_DIR}/client/font.cpp" font_cpp)
  if(NOT font_cpp MATCHES "kRanges\\[\\] = {([^;]*)};")
    message(FATAL_ERROR "client/font.cpp: no kRanges list to subset the web fonts by")
  endif()
  string(REGEX MATCHALL "{ *(0x[0-9A-Fa-f]+|[0-9]+) *, *([0-9]+) *}" pairs "${CMAKE_MATCH_1}")
  set(unicodes "")
  foreach(pair ${pairs})
    string(REGEX MATCH "{ *(0x[0-9A-Fa-f]+|[0-9]+) *, *([0-9]+) *}" _ "${pair}")
    math(EXPR first "${CMAKE_MATCH_1}" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR last "${CMAKE_MATCH_1} + ${CMAKE_MATCH_2} - 1" OUTPUT_FORMAT HEXADECIMAL)
    string(REPLACE "0x" "U+" first "${first}")
    string(REPLACE "0x" "" last "${last}")
    list(APPEND unicodes "${first}-${last}")
  endforeach()
  list(JOIN unicodes "," unicodes)
  set(outputs "")
  foreach(font DejaVuSans DejaVuSans-Bold)
    set(src "/usr/share/fonts/truetype/dejavu/${font}.ttf")
    set(dst "${DUSKWARD_WEB_FONTS}/${font}.ttf")
    add_custom_command(OUTPUT "${dst}" DEPENDS "${src}" "${CMAKE_SOURCE_DIR}/client/font.cpp"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${DUSKWARD_WEB_FONTS}"
      COMMAND "${DUSKWARD_PYFTSUBSET}" "${src}" "--unicodes=${unicodes}" "--output-file=${dst}"
        --layout-features=* --no-hinting --desubroutinize --drop-tables+=FFTM
      COMMENT "Subsetting ${font} for the web (${unicodes})" VERBATIM)
    list(APPEND outputs "${dst}")
  endforeach()
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()

# Called once every target exists: the link settings of the web executables.
function(duskward_web_finish)
  target_sources(duskward_engine PRIVATE "${CMAKE_SOURCE_DIR}/web/shims/fast_strtod.cpp")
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
  if(TARGET duskward)
    # The game in a page: WebGL 2, the browser's requests, the save in IndexedDB
    # (web/pre.js), the content and the fonts in the data file, the page's calls
    # in (dw_web_*), and SDL built from source asks for two library functions.
    duskward_web_fonts(fonts)
    add_custom_target(duskward_web_fonts DEPENDS ${fonts})
    add_dependencies(duskward duskward_web_fonts)
    set_target_properties(duskward PROPERTIES LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/pre.js;${fonts}")
    target_link_options(duskward PRIVATE -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
      -sFETCH=1 -sFETCH_SUPPORT_INDEXEDDB=0 -sALLOW_MEMORY_GROWTH=1 -lidbfs.js
      "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
      "-sEXPORTED_FUNCTIONS=[_main,_dw_web_suspend,_dw_web_typing,_dw_web_type,_dw_web_key,_dw_web_scene,_dw_web_screen_point,_dw_web_touch_controls,_dw_web_get_int,_dw_web_get_string,_dw_web_context,_dw_web_fullscreen,_dw_web_resolution_scale,_dw_web_frames,_duskward_set_safe_area]"
      "-sEXPORTED_RUNTIME_METHODS=[ccall,cwrap,FS]"
      "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/cmake/library_funcs.json"
      "SHELL:--preload-file ${DUSKWARD_CONTENT_DIR}@/content"
      "SHELL:--exclude-file ${DUSKWARD_CONTENT_DIR}/tools" "SHELL:--exclude-file ${DUSKWARD_CONTENT_DIR}/paths"
      "SHELL:--preload-file ${DUSKWARD_WEB_FONTS}@/fonts")
  endif()
endfunction()
