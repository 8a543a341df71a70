# What `cmake --install` puts below the prefix. On Linux: the programs, their
# manual pages, the documents, matkit's bash completion and the GIMP plug-in,
# in the usual places. On Windows: the programs and the documents side by side, with
# CR LF line ends, as a folder that runs from wherever it is unpacked.
#
# CORVANE_DEBIAN_PACKAGE gives the layout of a Debian package instead:
# compressed manual pages, the copyright file in Debian's form in place of
# LICENSE, the Debian changelog and the lintian overrides.
include(GNUInstallDirs)
option(CORVANE_DEBIAN_PACKAGE "Install in the layout of a Debian package" OFF)

set(corvane_programs corvane)
if(TARGET matkit)
  list(APPEND corvane_programs matkit)
endif()

if(WIN32)
  install(TARGETS ${corvane_programs} RUNTIME DESTINATION .)
  # The GIMP 3 plug-in, with the matkit it runs beside it: the folder a user
  # copies into %APPDATA%\GIMP\3.0\plug-ins (README.txt says so).
  if(TARGET matkit)
    install(PROGRAMS src/gimp3_plugin/file-mat.py DESTINATION file-mat)
    install(TARGETS matkit RUNTIME DESTINATION file-mat)
  endif()
  # A user's README written for Windows (the project's README is for those
  # who build it), and the licence, both with CR LF line ends.
  # libspng's licence asks for its notice beside the program it is built into.
  set(documents ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${PROJECT_SOURCE_DIR}/LICENSE)
  if(TARGET matkit)
    list(APPEND documents ${CORVANE_MINGW_DEPENDENCIES}/LICENSE-libspng)
  endif()
  foreach(document ${documents})
    file(READ ${document} text)
    # The user's guide ends with what each release brought.
    if(document MATCHES "README.txt$")
      file(READ ${PROJECT_SOURCE_DIR}/NEWS.md news)
      string(APPEND text "\n\n${news}")
    endif()
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    get_filename_component(name ${document} NAME_WE)
    file(WRITE ${PROJECT_BINARY_DIR}/windows/${name}.txt "${text}")
    install(FILES ${PROJECT_BINARY_DIR}/windows/${name}.txt DESTINATION .)
  endforeach()
  return()
endif()

install(TARGETS ${corvane_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Where a GIMP reads its plug-ins, one folder each, below the prefix: the
# gimplibdir its pkg-config file gives, taken relative to that file's own
# prefix, or `default` where that GIMP is not on the build machine (the
# Debian package is built where GIMP 3 is not).
find_package(PkgConfig QUIET)
function(corvane_gimp_plugin_dir module default result)
  set(folder ${default})
  if(PkgConfig_FOUND)
    pkg_get_variable(libdir ${module} gimplibdir)
    pkg_get_variable(prefix ${module} exec_prefix)
    string(LENGTH "${prefix}/" length)
    if(libdir AND prefix)
      string(SUBSTRING "${libdir}" 0 ${length} start)
      if(start STREQUAL "${prefix}/")
        string(SUBSTRING "${libdir}" ${length} -1 folder)
      endif()
    endif()
  endif()
  set(${result} ${folder}/plug-ins/file-mat PARENT_SCOPE)
endfunction()

if(TARGET file-mat)
  corvane_gimp_plugin_dir(gimp-2.0 lib/gimp/2.0 gimp2_plugins)
  install(TARGETS file-mat RUNTIME DESTINATION ${gimp2_plugins})
endif()
# GIMP 3's plug-in, in Python, runs the matkit it finds on PATH. Debian's
# GIMP 3 reads below its multiarch folder (lib/x86_64-linux-gnu/gimp/3.0).
if(TARGET matkit)
  set(gimp3_default lib/gimp/3.0)
  if(CMAKE_LIBRARY_ARCHITECTURE)
    set(gimp3_default lib/${CMAKE_LIBRARY_ARCHITECTURE}/gimp/3.0)
  endif()
  corvane_gimp_plugin_dir(gimp-3.0 ${gimp3_default} gimp3_plugins)
  install(PROGRAMS src/gimp3_plugin/file-mat.py DESTINATION ${gimp3_plugins})
endif()

# The pages carry the version the programs show: one a program, and one
# each of matkit's commands, in git's way (matkit-import(1)).
set(corvane_page_names ${corvane_programs})
if(TARGET matkit)
  foreach(command export import info palette gallery remap diff sheet watch)
    list(APPEND corvane_page_names matkit-${command})
  endforeach()
endif()
set(corvane_pages "")
foreach(page ${corvane_page_names})
  configure_file(man/${page}.1.in ${PROJECT_BINARY_DIR}/man/${page}.1 @ONLY)
  list(APPEND corvane_pages ${PROJECT_BINARY_DIR}/man/${page}.1)
endforeach()

if(TARGET matkit)
  install(FILES completions/matkit.bash RENAME matkit
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()

if(NOT CORVANE_DEBIAN_PACKAGE)
  install(FILES ${corvane_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md NEWS.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
  return()
endif()

# gzip -n: no name or time stamp inside, so the same sources give the same package.
find_program(CORVANE_GZIP gzip REQUIRED)
function(corvane_compressed source result)
  get_filename_component(name ${source} NAME)
  set(copy ${PROJECT_BINARY_DIR}/debian/${name})
  add_custom_command(OUTPUT ${copy}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
                     COMMAND ${CORVANE_GZIP} -9 -n -f ${copy}
                     DEPENDS ${source} VERBATIM)
  set(compressed ${copy}.gz)
  set(${result} ${compressed} PARENT_SCOPE)
endfunction()

# The changelog's latest entry must be this version, or lintian rightly complains.
file(STRINGS packaging/debian/changelog latest LIMIT_COUNT 1)
if(NOT latest MATCHES "^corvane \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog has no entry for version ${PROJECT_VERSION} "
                      "at its top (it begins \"${latest}\")")
endif()

set(compressed_pages "")
foreach(page ${corvane_pages})
  corvane_compressed(${page} compressed)
  list(APPEND compressed_pages ${compressed})
endforeach()
corvane_compressed(${PROJECT_SOURCE_DIR}/packaging/debian/changelog changelog)
add_custom_target(corvane_debian_files ALL DEPENDS ${compressed_pages} ${changelog})

# The copyright file in Debian's machine-readable form, the licence text
# taken from LICENSE (without its title and copyright line).
file(READ LICENSE license)
if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\"")
endif()
set(holder ${CMAKE_MATCH_1})
string(REGEX REPLACE "^MIT License\n+Copyright [^\n]*\n+" "" license "${license}")
string(REGEX REPLACE "\n+$" "" license "${license}")
string(REGEX REPLACE "\n\n+" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " license "${license}")
string(CONCAT copyright
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: corvane\n\n"
       "Files: *\n"
       "Copyright: ${holder}\n"
       "License: Expat\n"
       " ${license}\n")
file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright "${copyright}")

install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md NEWS.md ${PROJECT_BINARY_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME changelog.gz)
install(FILES packaging/debian/lintian-overrides RENAME corvane
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
