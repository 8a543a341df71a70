# libspng (over zlib), the PNG codec of matkit's formats, as the target
# corvane::spng. CORVANE_PNG_FOUND tells whether it is there, and
# CORVANE_PNG_SHARED whether it is a shared library only (Debian ships no
# static libspng: a program linking it cannot be linked statically).
#
# Natively it is the system's (Debian: libspng-dev). For 32-bit Windows it
# is the static library scripts/setup-windows builds from Debian's source
# package into build-deps/mingw, over MinGW's own zlib.
set(CORVANE_PNG_FOUND OFF)
set(CORVANE_PNG_SHARED OFF)
if(CMAKE_CROSSCOMPILING)
  set(CORVANE_MINGW_DEPENDENCIES ${PROJECT_SOURCE_DIR}/build-deps/mingw
      CACHE PATH "Where scripts/setup-windows put the libraries built for Windows")
  find_path(CORVANE_SPNG_INCLUDE spng.h PATHS ${CORVANE_MINGW_DEPENDENCIES}/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(CORVANE_SPNG_LIBRARY libspng.a PATHS ${CORVANE_MINGW_DEPENDENCIES}/lib
               NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(CORVANE_ZLIB_LIBRARY libz.a)
  if(NOT CORVANE_SPNG_INCLUDE OR NOT CORVANE_SPNG_LIBRARY OR NOT CORVANE_ZLIB_LIBRARY)
    return()
  endif()
  add_library(corvane::spng STATIC IMPORTED)
  set_target_properties(corvane::spng PROPERTIES
    IMPORTED_LOCATION ${CORVANE_SPNG_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${CORVANE_SPNG_INCLUDE}
    INTERFACE_COMPILE_DEFINITIONS SPNG_STATIC
    INTERFACE_LINK_LIBRARIES ${CORVANE_ZLIB_LIBRARY})
  set(CORVANE_PNG_FOUND ON)
  return()
endif()

find_path(CORVANE_SPNG_INCLUDE spng.h)
find_library(CORVANE_SPNG_LIBRARY spng)
if(NOT CORVANE_SPNG_INCLUDE OR NOT CORVANE_SPNG_LIBRARY)
  return()
endif()
add_library(corvane::spng UNKNOWN IMPORTED)
set_target_properties(corvane::spng PROPERTIES
  IMPORTED_LOCATION ${CORVANE_SPNG_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${CORVANE_SPNG_INCLUDE})
if(NOT CORVANE_SPNG_LIBRARY MATCHES "\\.a$")
  set(CORVANE_PNG_SHARED ON)
endif()
set(CORVANE_PNG_FOUND ON)
