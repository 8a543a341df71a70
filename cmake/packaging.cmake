# The packages `cpack` makes of what install.cmake installs: a Debian package
# (cpack -G DEB, from a build with CORVANE_DEBIAN_PACKAGE=ON) and, from the
# Windows build, a zip of the programs and their documents (cpack -G ZIP).
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "The Corvane developers")
set(CPACK_PACKAGE_CONTACT
    "The Corvane developers <maintainers@users.noreply.c-seed-a1fff3e3.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert MAT texture files into indexed BMP files")
set(CPACK_PACKAGE_DESCRIPTION
    "Corvane converts palette-indexed texture images stored as MAT files (an IFF\n"
    "container with the image size, the palette or the name of a palette file, and\n"
    "one palette index a pixel) into uncompressed 8-bit indexed BMP files, one file\n"
    "at a time or every file that a wildcard pattern matches. It reproduces the\n"
    "classic converter's lines, files and exit codes to the byte, for the scripts\n"
    "that rely on them.\n"
    "\n"
    "The package also holds matkit, its companion: standard BMP files that every\n"
    "image reader opens, edited BMP files imported back into MAT files, reports on\n"
    "MAT files in text or JSON, whole folders at once and files in parallel.")
list(JOIN CPACK_PACKAGE_DESCRIPTION "" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Linked statically, corvane depends on nothing; matkit on the C library and
# libspng, which Debian has as a shared library only. The GIMP plug-in needs
# GIMP's libraries, which GIMP itself brings: GIMP is a suggestion, not a
# dependency, as the programs work without it. Linked as usual (where the
# system has no static libraries), the package depends on what
# dpkg-shlibdeps finds.
if(CORVANE_LINK_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  if(CORVANE_PNG_SHARED)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libspng0 (>= 0.7.3)")
  endif()
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
if(TARGET file-mat)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gimp")
endif()

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()

include(CPack)
