# Install rules and packages: the shared library, the public header, the tool (with its
# manual page and bash and zsh completions off Windows), the CMake
# package (cssfilter::cssfilter), cssfilter.pc, the format document and the licence; on
# Windows also the .def file and the import libraries for MSVC and -static MinGW links.
# cpack turns the same set into a ZIP (Windows) or a tarball.
include(CMakePackageConfigHelpers)

set(CSSFILTER_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/cssfilter)
if(WIN32)
  set(CSSFILTER_DOC_DIR docs)
  set(CSSFILTER_LICENSE_DIR .)
else()
  set(CSSFILTER_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
  set(CSSFILTER_LICENSE_DIR ${CMAKE_INSTALL_DOCDIR})
endif()

install(TARGETS cssfilter EXPORT cssfilterTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/cssfilter/cssfilter.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/cssfilter)

if(TARGET cssfilter_tool)
  if(NOT WIN32)
    # The installed tool finds the library beside it, wherever the prefix is.
    file(RELATIVE_PATH tool_to_lib /p/${CMAKE_INSTALL_BINDIR} /p/${CMAKE_INSTALL_LIBDIR})
    set_target_properties(cssfilter_tool PROPERTIES INSTALL_RPATH "$ORIGIN/${tool_to_lib}")
  endif()
  install(TARGETS cssfilter_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT WIN32)
    # Its manual page and completions, kept in tools/manual/ (made from its command table).
    install(FILES ${PROJECT_SOURCE_DIR}/tools/manual/cssfilter.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PROJECT_SOURCE_DIR}/tools/manual/cssfilter.bash
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME cssfilter)
    install(FILES ${PROJECT_SOURCE_DIR}/tools/manual/_cssfilter DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
  endif()
endif()

if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/src/filter/cssfilter.def
                ${PROJECT_BINARY_DIR}/src/filter/cssfilter.lib
                ${PROJECT_BINARY_DIR}/src/filter/libcssfilter.a
          DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

# The CMake package; relocatable, so the prefix may move after the install.
install(EXPORT cssfilterTargets NAMESPACE cssfilter:: DESTINATION ${CSSFILTER_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/cssfilterConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/cssfilterConfig.cmake INSTALL_DESTINATION ${CSSFILTER_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cssfilterConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/cssfilterConfig.cmake ${PROJECT_BINARY_DIR}/cssfilterConfigVersion.cmake
        DESTINATION ${CSSFILTER_CMAKE_DIR})

# cssfilter.pc names its directories relative to its own place, for the same reason.
set(pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
  message(FATAL_ERROR "cssfilter.pc needs CMAKE_INSTALL_LIBDIR relative to the prefix")
endif()
file(RELATIVE_PATH pc_to_prefix /p/${pkgconfig_dir} /p)
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/cssfilter.pc.in ${PROJECT_BINARY_DIR}/cssfilter.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/cssfilter.pc DESTINATION ${pkgconfig_dir})

install(FILES ${PROJECT_SOURCE_DIR}/docs/host-format.md DESTINATION ${CSSFILTER_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CSSFILTER_LICENSE_DIR})

set(CPACK_PACKAGE_NAME cssfilter)
set(CPACK_PACKAGE_VENDOR "the cssfilter developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CSS format filter: exchanges host formatting styles with CSS text")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME})
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
