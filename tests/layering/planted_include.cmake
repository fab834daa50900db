# A source tree of one file that includes one header, checked by the
# layering check with the tree's layers and doors:
#   cmake -DWORK=dir -DFILE=kit/files/planted.cpp -DINCLUDE=driver/run_state.h
#         -DCHECK=cmake/check_layering.cmake -DLAYERS=... -DDOORS=... -P planted_include.cmake
# The Python module's layer is the tree's python/ folder.
file(REMOVE_RECURSE ${WORK})
if(FILE MATCHES "^python/")
  file(WRITE ${WORK}/${FILE} "#include \"${INCLUDE}\"\n")
else()
  file(WRITE ${WORK}/src/${FILE} "#include \"${INCLUDE}\"\n")
endif()
file(MAKE_DIRECTORY ${WORK}/src ${WORK}/python)
set(SOURCE_DIR ${WORK}/src)
set(TOP_LAYERS python=${WORK}/python)
include(${CHECK})
