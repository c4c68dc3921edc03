# cmake -DMANIFEST=<file> -DROOT=<source root> [-DSTAMP=<file>] -P CheckLayers.cmake
#
# Each line of the manifest is "target|its sources|the headers it may use",
# lists separated by commas, paths from the source root. Every
# #include "engine/...", "document/...", "views/...", "shell/..." or
# "cli/..." of a source must name a header it may use.
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${MANIFEST} lines)
set(problems "")
foreach(line IN LISTS lines)
    string(REPLACE "|" ";" fields "${line}")
    list(GET fields 0 target)
    list(GET fields 1 own)
    list(GET fields 2 allowed)
    string(REPLACE "," ";" own "${own}")
    string(REPLACE "," ";" allowed "${allowed}")
    foreach(source IN LISTS own)
        file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(include IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${include}")
            if(header MATCHES "^(engine|document|views|shell|cli)/" AND NOT header IN_LIST allowed)
                string(APPEND problems "  ${source} (${target}) includes ${header}, "
                                       "which is neither its library's nor of one it links\n")
            endif()
        endforeach()
    endforeach()
endforeach()
if(problems)
    message(FATAL_ERROR "A layer includes a header it may not use:\n${problems}"
                        "See CONTRIBUTING.md, Layers.")
endif()
if(STAMP)
    file(TOUCH ${STAMP})
endif()
