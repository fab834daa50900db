# Installs the build into an empty prefix and checks what arrives (cmake -P):
#   -DBUILD_DIR=...   the build folder, programs and manual pages built
#   -DPREFIX=...      a scratch folder, emptied first
#   -DEXPECTED=...    tests/install/expected-files.txt
#   -DEXAMPLE_CASE=...  tests/decks/example-design-spectrum
# Exactly the listed files; both installed programs report the build's
# version; the installed program gives the example's report from the
# installed example deck.
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${log}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
file(STRINGS "${EXPECTED}" expected REGEX "^[^#]")
list(SORT installed)
list(SORT expected)
set(missing ${expected})
list(REMOVE_ITEM missing ${installed})
set(unexpected ${installed})
list(REMOVE_ITEM unexpected ${expected})
if(missing OR unexpected)
  list(JOIN missing "\n  " missing)
  list(JOIN unexpected "\n  " unexpected)
  message(FATAL_ERROR "The installed files differ from ${EXPECTED}\n"
                      "missing:\n  ${missing}\nnot listed:\n  ${unexpected}")
endif()

# One version: the build's, from both programs.
file(STRINGS "${BUILD_DIR}/version.txt" version LIMIT_COUNT 1)
foreach(program synthoseis synthoseis-kit)
  execute_process(COMMAND "${PREFIX}/bin/${program}" --version RESULT_VARIABLE result
                  OUTPUT_VARIABLE said ERROR_VARIABLE error)
  if(NOT result EQUAL 0 OR NOT said STREQUAL "${program} ${version}\n" OR NOT error STREQUAL "")
    message(FATAL_ERROR "${program} --version: status ${result}, standard output '${said}', "
                        "standard error '${error}'; expected '${program} ${version}'")
  endif()
endforeach()

execute_process(COMMAND "${PREFIX}/bin/synthoseis"
                INPUT_FILE "${PREFIX}/share/doc/synthoseis/examples/design-spectrum.deck"
                RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE error)
file(READ "${EXAMPLE_CASE}/report.txt" expected_report)
if(NOT result EQUAL 0 OR NOT error STREQUAL "" OR NOT report STREQUAL expected_report)
  message(FATAL_ERROR "The installed program on the installed example deck: status ${result}, "
                      "standard error '${error}', report as expected: no")
endif()
file(REMOVE_RECURSE "${PREFIX}")
