# Checks that every source under SOURCE_DIR includes headers of its own
# layer or of lower layers only, and goes through the doors. Fails, naming
# every include that breaks a rule.
#   cmake -DSOURCE_DIR=... -DLAYERS=base,report,...,kit/run,kit/target
#         [-DTOP_LAYERS=python=/path/to/python] [-DDOORS=kit/run=driver+report,kit/target=codes]
#         -P check_layering.cmake
#
# LAYERS lists the folders under SOURCE_DIR from the lowest layer to the
# highest, separated by commas or semicolons; a layer may be a sub-folder
# (kit/run). An include belongs to the layer whose folder is the longest
# start of its path. A folder that holds layers (kit) holds no source of
# its own, and no include names a header of it outside its layers.
# TOP_LAYERS adds layers above all others, each NAME=FOLDER anywhere (the
# Python module, which includes the companion's headers by their path
# under SOURCE_DIR).
# DOORS names, for each door layer, the folders only it may include
# (joined by +): from the lowest door layer up, no other layer includes
# them. The layers below the doors (the program's own) are not bound.
string(REPLACE "," ";" layers "${LAYERS}")
set(layer_dirs "")
foreach(layer IN LISTS layers)
  list(APPEND layer_dirs "${SOURCE_DIR}/${layer}")
endforeach()
if(DEFINED TOP_LAYERS AND NOT TOP_LAYERS STREQUAL "")
  string(REPLACE "," ";" tops "${TOP_LAYERS}")
  foreach(top IN LISTS tops)
    string(REGEX REPLACE "=.*" "" name "${top}")
    string(REGEX REPLACE "^[^=]*=" "" dir "${top}")
    list(APPEND layers ${name})
    list(APPEND layer_dirs ${dir})
  endforeach()
endif()

# The folders that hold layers rather than being one (kit for kit/run).
set(parents "")
foreach(layer IN LISTS layers)
  if(layer MATCHES "/")
    string(REGEX REPLACE "/[^/]*$" "" parent "${layer}")
    list(APPEND parents ${parent})
  endif()
endforeach()
list(REMOVE_DUPLICATES parents)

# The layer of a path relative to SOURCE_DIR (an include, or a source):
# the longest layer that starts it; "" for none.
function(layer_of path out_var)
  set(best "")
  set(best_length 0)
  foreach(layer IN LISTS layers)
    string(LENGTH "${layer}" length)
    string(SUBSTRING "${path}/" 0 ${length} start)
    math(EXPR after "${length}")
    string(SUBSTRING "${path}/" ${after} 1 next)
    if(start STREQUAL layer AND next STREQUAL "/" AND length GREATER best_length)
      set(best ${layer})
      set(best_length ${length})
    endif()
  endforeach()
  set(${out_var} "${best}" PARENT_SCOPE)
endfunction()

# The doors: folder -> its door layer, and the rank from which they bind.
set(guarded "")
set(door_rank -1)
if(DEFINED DOORS AND NOT DOORS STREQUAL "")
  string(REPLACE "," ";" doors "${DOORS}")
  foreach(door IN LISTS doors)
    string(REGEX REPLACE "=.*" "" door_layer "${door}")
    string(REGEX REPLACE "^[^=]*=" "" folders "${door}")
    string(REPLACE "+" ";" folders "${folders}")
    list(FIND layers ${door_layer} rank)
    if(rank LESS 0)
      message(FATAL_ERROR "The door ${door_layer} is not a layer")
    endif()
    if(door_rank LESS 0 OR rank LESS door_rank)
      set(door_rank ${rank})
    endif()
    foreach(folder IN LISTS folders)
      list(APPEND guarded ${folder})
      set(door_of_${folder} ${door_layer})
    endforeach()
  endforeach()
endif()

set(violations "")
foreach(parent IN LISTS parents)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${parent}/*.h ${SOURCE_DIR}/${parent}/*.cpp)
  foreach(file IN LISTS files)
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
    layer_of("${shown}" owner)
    if(owner STREQUAL "")
      string(APPEND violations "\n  ${shown} lies in ${parent}/ but in none of its layers")
    endif()
  endforeach()
endforeach()

set(rank 0)
foreach(layer IN LISTS layers)
  list(GET layer_dirs ${rank} dir)
  file(GLOB_RECURSE files ${dir}/*.h ${dir}/*.cpp)
  foreach(file IN LISTS files)
    file(RELATIVE_PATH shown ${dir} ${file})
    set(shown "${layer}/${shown}")
    # A source of an inner layer is checked with it alone (kit/run/x.h is
    # not also a source of a layer named kit).
    layer_of("${shown}" owner)
    if(NOT owner STREQUAL layer AND NOT owner STREQUAL "")
      continue()
    endif()
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" path "${line}")
      string(REGEX REPLACE "/.*" "" folder "${path}")
      layer_of("${path}" included)
      if(included STREQUAL "")
        list(FIND parents ${folder} is_parent)
        if(is_parent GREATER -1)
          string(APPEND violations "\n  ${shown} (${layer}) includes ${path}, which lies in none of the layers of ${folder}/")
        endif()
        continue()
      endif()
      list(FIND layers ${included} included_rank)
      if(included_rank GREATER rank)
        string(APPEND violations "\n  ${shown} (${layer}) includes ${included}, a higher layer: ${line}")
      endif()
      list(FIND guarded ${folder} is_guarded)
      if(is_guarded GREATER -1 AND NOT rank LESS door_rank AND NOT layer STREQUAL door_of_${folder})
        string(APPEND violations
               "\n  ${shown} (${layer}) includes ${folder}/, which only ${door_of_${folder}} includes: ${line}")
      endif()
    endforeach()
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()
if(violations)
  message(FATAL_ERROR "Includes that break the layers:${violations}")
endif()
