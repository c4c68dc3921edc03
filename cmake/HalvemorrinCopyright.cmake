# The Debian copyright file of the package, in the machine-readable format,
# made from LICENSE so that the two can never say different things: the
# licence's text follows its name, each line indented by one space and each
# empty line written as " .".
include(GNUInstallDirs)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
# The licence's own title and copyright line are in the fields above.
string(REGEX REPLACE "^MIT License\n\nCopyright[^\n]*\n\n" "" license "${license}")
string(STRIP "${license}" license)
string(REPLACE "\n" "\n " license " ${license}")
string(REGEX REPLACE "\n \n" "\n .\n" license "${license}")
string(REGEX REPLACE "\n \n" "\n .\n" license "${license}")
set(HALVEMORRIN_LICENSE_TEXT "${license}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/halvemorrin)
