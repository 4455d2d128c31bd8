# The Debian package: `cpack -G DEB` in a release build tree.

# The package's own documents: the copyright file, the changelog Debian
# tools look for and the manual page, compressed the reproducible way.
set(ORVANE_CHANGELOG_GZ "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
add_custom_command(OUTPUT "${ORVANE_CHANGELOG_GZ}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/packaging"
  COMMAND gzip -9 -n -c "${PROJECT_SOURCE_DIR}/packaging/changelog" > "${ORVANE_CHANGELOG_GZ}"
  DEPENDS "${PROJECT_SOURCE_DIR}/packaging/changelog"
  COMMENT "Compressing the package changelog")
set(ORVANE_MANPAGE_GZ "${CMAKE_BINARY_DIR}/packaging/orvane-launcher.1.gz")
add_custom_command(OUTPUT "${ORVANE_MANPAGE_GZ}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/packaging"
  COMMAND gzip -9 -n -c "${PROJECT_SOURCE_DIR}/packaging/orvane-launcher.1" > "${ORVANE_MANPAGE_GZ}"
  DEPENDS "${PROJECT_SOURCE_DIR}/packaging/orvane-launcher.1"
  COMMENT "Compressing the manual page")
add_custom_target(orvane_package_documents ALL DEPENDS "${ORVANE_CHANGELOG_GZ}" "${ORVANE_MANPAGE_GZ}")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" "${ORVANE_CHANGELOG_GZ}"
  DESTINATION "${ORVANE_DOC_DIR}")
install(FILES "${ORVANE_MANPAGE_GZ}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane-launcher)
set(CPACK_PACKAGE_VENDOR OrvaneFrp)
set(CPACK_PACKAGE_CONTACT "OrvaneFrp <support@orvanefrp.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop launcher for OrvaneFrp tunnels")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${ORVANE_PROVIDER_HOST}/")
# The summary above is the synopsis line; this is the long description.
set(CPACK_PACKAGE_DESCRIPTION "A tray icon and a main window that mirror the local velmux-service live:
tunnel cards with switches and traffic, live logs, account and settings,
updates and desktop notifications. The service ships in the package and
starts with the launcher, or with the session when the user asks.")
# Shared libraries from the binaries; what they load at run time on top,
# including the platform plugins for Wayland and X11 sessions: Qt's GUI
# library only recommends the X11 one and knows nothing of Wayland.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-templates, qml6-module-qtquick-window, qml6-module-qtwebengine, qml6-module-qtwebchannel, libqt6webenginecore6-bin, qt6-wayland, qt6-qpa-plugins, fonts-noto-cjk")
include(CPack)
