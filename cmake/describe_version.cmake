# Writes the programs' version, run at build time by the target
# synthoseis_version (cmake -P):
#   -DSOURCE_DIR=...        the source tree
#   -DPROJECT_VERSION=...   the project version of CMakeLists.txt
#   -DGIT_EXECUTABLE=...    git, or empty
#   -DHEADER=...            C++ header to write (#define SYNTHOSEIS_VERSION)
#   -DTEXT=...              plain-text file to write (the version alone)
#
# The version is the project version, with where the tree stands in git
# when the source is a git checkout of its own:
#   1.0.0                   the commit tagged v1.0.0, unmodified, or no git
#   1.0.0+5.g1a2b3c4        five commits after the tag v1.0.0
#   1.0.0+g1a2b3c4          commit 1a2b3c4, the tag v1.0.0 not among its ancestors
#   ... .dirty              the working tree has uncommitted changes
# Every part is allowed in a Debian package version, so the package carries
# the same string. The files are rewritten only when the version changes:
# a build then recompiles the one source that includes the header.
cmake_minimum_required(VERSION 3.20)

function(synthoseis_describe_version source_dir project_version git out_var)
  set(version "${project_version}")
  # Only the tree's own git: an unpacked source archive inside some other
  # checkout takes the plain project version.
  if(git AND EXISTS "${source_dir}/.git")
    execute_process(
      COMMAND "${git}" -C "${source_dir}" describe --tags --long --dirty --always
              --match "v${project_version}"
      RESULT_VARIABLE result OUTPUT_VARIABLE described ERROR_QUIET
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REPLACE "." "\\." escaped_version "${project_version}")
    if(NOT result EQUAL 0)
      # git too old or the checkout unreadable: the project version alone.
    elseif(described MATCHES "^v${escaped_version}-0-g[0-9a-f]+$")
      # exactly the release commit
    elseif(described MATCHES "^v${escaped_version}-([0-9]+)-g([0-9a-f]+)(-dirty)?$")
      set(version "${project_version}+${CMAKE_MATCH_1}.g${CMAKE_MATCH_2}")
      if(CMAKE_MATCH_3)
        string(APPEND version ".dirty")
      endif()
    elseif(described MATCHES "^([0-9a-f]+)(-dirty)?$")
      set(version "${project_version}+g${CMAKE_MATCH_1}")
      if(CMAKE_MATCH_2)
        string(APPEND version ".dirty")
      endif()
    endif()
  endif()
  set(${out_var} "${version}" PARENT_SCOPE)
endfunction()

# Writes `content` to `path` unless the file holds it already.
function(synthoseis_write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  synthoseis_describe_version("${SOURCE_DIR}" "${PROJECT_VERSION}" "${GIT_EXECUTABLE}" version)
  if(HEADER)
    synthoseis_write_if_changed("${HEADER}"
      "// Written by the build (cmake/describe_version.cmake).\n#define SYNTHOSEIS_VERSION \"${version}\"\n")
  endif()
  if(TEXT)
    synthoseis_write_if_changed("${TEXT}" "${version}\n")
  endif()
endif()
