# The programs' version, made at build time by cmake/describe_version.cmake
# into a generated header (SYNTHOSEIS_VERSION) and a plain-text file (the
# Debian package takes its version from it). The target runs at every build,
# so a new commit is seen without configuring again; the files change only
# with the version, and then only `source` is recompiled.
find_package(Git QUIET)

set(SYNTHOSEIS_VERSION_FILE ${PROJECT_BINARY_DIR}/version.txt
    CACHE INTERNAL "The programs' version, written at build time")

# Gives `target`'s source `source` the generated header base/version_string.h.
function(synthoseis_add_version target source)
  set(generated ${PROJECT_BINARY_DIR}/generated)
  set(header ${generated}/base/version_string.h)
  add_custom_target(synthoseis_version
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DPROJECT_VERSION=${PROJECT_VERSION} -DGIT_EXECUTABLE=${GIT_EXECUTABLE}
            -DHEADER=${header} -DTEXT=${SYNTHOSEIS_VERSION_FILE}
            -P ${PROJECT_SOURCE_DIR}/cmake/describe_version.cmake
    BYPRODUCTS ${header} ${SYNTHOSEIS_VERSION_FILE}
    COMMENT "Describing the version"
    VERBATIM)
  add_dependencies(${target} synthoseis_version)
  target_include_directories(${target} PRIVATE ${generated})
  set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS ${header})
endfunction()
