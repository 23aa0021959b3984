# The Debian package: `cmake --build BUILD --target package` writes quillory_VERSION_ARCH.deb into BUILD.
include(GNUInstallDirs)

install(TARGETS quillory RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quillory.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The same PNG the MCP server serves, drawn once at build time.
install(FILES ${PROJECT_BINARY_DIR}/src/mcp/icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps
        RENAME quillory.png)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "Quillory developers <dev@quillory.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries the program links come from dpkg-shlibdeps; these are what it runs or loads at run time:
# the media tools and Python of the Clipping engine, the browser hand-off, the folder reveal (gdbus,
# gio) and the tool kit download (curl).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libwebkit2gtk-4.1-0, libgtk-3-0, ffmpeg, python3, python3-opencv, python3-numpy, opencv-data, yt-dlp, \
xdg-utils, libglib2.0-bin, curl")
include(CPack)
