# The version made from a source tree, in each state a tree can be in
# (cmake -P):
#   -DSCRATCH=...       a scratch folder, emptied first
#   -DGIT_EXECUTABLE=... git
# Prints "SKIPPED: ..." when git is missing (a failure under CI=true).
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/describe_version.cmake)

if(NOT GIT_EXECUTABLE OR NOT EXISTS "${GIT_EXECUTABLE}")
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "git is missing: sudo apt-get install git")
  endif()
  message("SKIPPED: git is missing")
  return()
endif()

file(REMOVE_RECURSE "${SCRATCH}")
set(tree "${SCRATCH}/tree")
file(MAKE_DIRECTORY "${tree}")

function(git)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${tree}" -c user.name=build
                          -c user.email=build@localhost -c commit.gpgsign=false
                          -c tag.gpgsign=false ${ARGN}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "git ${ARGN}: ${out}")
  endif()
  set(git_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_version what directory expected)
  synthoseis_describe_version("${directory}" 1.0.0 "${GIT_EXECUTABLE}" version)
  if(NOT version STREQUAL expected)
    message(FATAL_ERROR "${what}: version '${version}', expected '${expected}'")
  endif()
endfunction()

function(short_head out_var)
  git(rev-parse --short HEAD)
  set(${out_var} "${git_output}" PARENT_SCOPE)
endfunction()

file(WRITE "${tree}/deck" "first\n")
expect_version("no git (an unpacked source archive)" "${tree}" "1.0.0")

git(init --quiet)
git(add deck)
git(commit --quiet -m first)
short_head(first)
expect_version("a commit, no release tag" "${tree}" "1.0.0+g${first}")

git(tag v0.9.0)
expect_version("only another version's tag" "${tree}" "1.0.0+g${first}")

git(tag v1.0.0)
expect_version("the release commit" "${tree}" "1.0.0")

file(WRITE "${tree}/deck" "changed\n")
expect_version("the release commit, changed" "${tree}" "1.0.0+0.g${first}.dirty")

git(commit --quiet -a -m second)
short_head(second)
expect_version("one commit after the release" "${tree}" "1.0.0+1.g${second}")

file(WRITE "${tree}/deck" "changed again\n")
expect_version("one commit after the release, changed" "${tree}" "1.0.0+1.g${second}.dirty")

file(MAKE_DIRECTORY "${tree}/unpacked")
expect_version("an archive unpacked inside another checkout" "${tree}/unpacked" "1.0.0")

file(REMOVE_RECURSE "${SCRATCH}")
