# Desktop integration: desktop entry, AppStream metainfo, icons, licences.
include(GNUInstallDirs)

set(RUVO_PLATFORM_DIR "${CMAKE_SOURCE_DIR}/platform")
set(RUVO_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(RUVO_DESKTOP_FILE "${CMAKE_BINARY_DIR}/platform/${RUVO_APP_ID}.desktop")
set(RUVO_METAINFO_FILE "${CMAKE_BINARY_DIR}/platform/${RUVO_APP_ID}.metainfo.xml")
configure_file("${RUVO_PLATFORM_DIR}/linux/app.ruvo.Ruvo.desktop.in" "${RUVO_DESKTOP_FILE}" @ONLY)
configure_file("${RUVO_PLATFORM_DIR}/linux/app.ruvo.Ruvo.metainfo.xml.in" "${RUVO_METAINFO_FILE}" @ONLY)

if(UNIX AND NOT APPLE)
    install(FILES "${RUVO_DESKTOP_FILE}" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
    install(FILES "${RUVO_METAINFO_FILE}" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
    foreach(size IN LISTS RUVO_ICON_SIZES)
        install(FILES "${RUVO_PLATFORM_DIR}/icons/app-icon-${size}.png"
                DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
                RENAME "${RUVO_APP_ID}.png")
    endforeach()
    install(FILES "${RUVO_PLATFORM_DIR}/icons/app-icon.svg"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
            RENAME "${RUVO_APP_ID}.svg")
endif()

# The fonts are compiled into the program; their licences travel with it.
install(FILES "${CMAKE_SOURCE_DIR}/LICENSE" "${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES.md"
              "${RUVO_FONT_DIR}/Cairo-LICENSE.txt" "${RUVO_FONT_DIR}/FontAwesome-LICENSE.txt"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# What a Debian system looks for: who holds which rights, in its own format.
if(UNIX AND NOT APPLE)
    install(FILES "${CMAKE_SOURCE_DIR}/platform/linux/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
endif()
