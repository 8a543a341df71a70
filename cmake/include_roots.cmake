# Each library has an include root of its own that holds its folder alone,
# so that "formats/x.h" is found only by the formats library and whoever
# links it: a header of a layer above, or of a room beside, fails to compile
# instead of waiting for the linker. The root is made in the build tree, a
# link to the folder below src.
#   corvane_include_root(TARGET FOLDER [PRIVATE])   FOLDER: "formats", "matkit/jobs"
function(corvane_include_root target folder)
  set(scope PUBLIC)
  if(ARGC GREATER 2)
    set(scope ${ARGV2})
  endif()
  set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# A file the build writes for a library, reached as "FOLDER/NAME" by the
# library and whoever links it, as its own headers are.
#   corvane_generated_header(TARGET FOLDER TEMPLATE NAME)
function(corvane_generated_header target folder template name)
  set(root ${PROJECT_BINARY_DIR}/generated/${target})
  configure_file(${template} ${root}/${folder}/${name} @ONLY)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
