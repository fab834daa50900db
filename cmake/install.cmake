# What `cmake --install` puts under the prefix, and the Debian package
# carries: the two programs, their manual pages, the documents and the
# example deck. tests/install/expected-files.txt lists every file; the test
# install.ExactlyTheListedFiles fails when the two differ.
include(GNUInstallDirs)

# The manual page of `program`, made from the built program's --help texts,
# with `related` under SEE ALSO.
set(SYNTHOSEIS_MAN_DIR ${PROJECT_BINARY_DIR}/man)
function(synthoseis_man_page program related)
  set(page ${SYNTHOSEIS_MAN_DIR}/${program}.1)
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SYNTHOSEIS_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program}
            -DSEE_ALSO=${related} -DOUTPUT=${page} -P ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
    DEPENDS ${program} ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
    COMMENT "Manual page ${program}(1)"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY SYNTHOSEIS_MAN_PAGES ${page})
endfunction()
synthoseis_man_page(synthoseis synthoseis-kit)
synthoseis_man_page(synthoseis-kit synthoseis)
get_property(man_pages GLOBAL PROPERTY SYNTHOSEIS_MAN_PAGES)
add_custom_target(synthoseis_man_pages ALL DEPENDS ${man_pages})

install(TARGETS synthoseis synthoseis-kit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
file(GLOB documents CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${documents} ${PROJECT_SOURCE_DIR}/docs/page.png DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/examples/design-spectrum.deck
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
