# Checks that every source under SOURCE_DIR includes headers of its own
# layer or of lower layers only. LAYERS lists the folders from the lowest
# layer to the highest, separated by semicolons or commas. Fails, naming
# every include that reaches upward.
#   cmake -DSOURCE_DIR=... -DLAYERS=base,report,... -P check_layering.cmake
string(REPLACE "," ";" layers "${LAYERS}")
set(violations "")
set(rank 0)
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" folder "${line}")
      list(FIND layers ${folder} folder_rank)
      if(folder_rank GREATER rank)
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        string(APPEND violations "\n  ${shown} (${layer}) includes ${folder}: ${line}")
      endif()
    endforeach()
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()
if(violations)
  message(FATAL_ERROR "Includes that reach a higher layer:${violations}")
endif()
