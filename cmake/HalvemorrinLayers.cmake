# The layers hold by construction: a source of a library (or program) may
# include the project's headers of its own library and of the libraries it
# links, directly or through others, and no other. The table of what links
# what is the one in the CMakeLists files, so it cannot drift from a list
# kept elsewhere. The check runs before anything is compiled and again
# whenever a source changes; a header of a higher layer included from a
# lower one fails the build, naming both.

# The project targets that `target` links, directly or through others.
function(_halvemorrin_linked_targets target out)
    set(found "")
    set(pending ${target})
    while(pending)
        list(POP_FRONT pending current)
        get_target_property(links ${current} LINK_LIBRARIES)
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        foreach(link IN LISTS links interface)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            if(NOT TARGET ${link})
                continue()
            endif()
            get_target_property(aliased ${link} ALIASED_TARGET)
            if(aliased)
                set(link ${aliased})
            endif()
            if(link MATCHES "^halvemorrin_" AND NOT link IN_LIST found)
                list(APPEND found ${link})
                list(APPEND pending ${link})
            endif()
        endforeach()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# The target's sources as paths from the project's root; generated files
# (moc, resources) are left out.
function(_halvemorrin_target_sources target out)
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    set(paths "")
    foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<")
            continue()
        endif()
        get_filename_component(absolute ${source} ABSOLUTE BASE_DIR ${folder})
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${absolute})
        if(NOT relative MATCHES "^\\.\\." AND EXISTS ${absolute})
            list(APPEND paths ${relative})
        endif()
    endforeach()
    set(${out} ${paths} PARENT_SCOPE)
endfunction()

# halvemorrin_check_layers(<target>...): checks the sources of the given
# libraries and programs on every build.
function(halvemorrin_check_layers)
    set(manifest "")
    set(all_sources "")
    foreach(target IN LISTS ARGN)
        _halvemorrin_target_sources(${target} own)
        _halvemorrin_linked_targets(${target} linked)
        set(allowed ${own})
        foreach(other IN LISTS linked)
            _halvemorrin_target_sources(${other} theirs)
            list(APPEND allowed ${theirs})
        endforeach()
        list(JOIN own "," own_text)
        list(JOIN allowed "," allowed_text)
        string(APPEND manifest "${target}|${own_text}|${allowed_text}\n")
        foreach(source IN LISTS own)
            list(APPEND all_sources ${PROJECT_SOURCE_DIR}/${source})
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES all_sources)

    set(manifest_file ${PROJECT_BINARY_DIR}/layers.txt)
    file(WRITE ${manifest_file} "${manifest}")
    set(stamp ${PROJECT_BINARY_DIR}/layers.checked)
    add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest_file} -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${stamp}
                -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
        DEPENDS ${all_sources} ${manifest_file} ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
        COMMENT "Checking that no layer includes a header of a higher one"
        VERBATIM)
    add_custom_target(halvemorrin_layers ALL DEPENDS ${stamp})
    foreach(target IN LISTS ARGN)
        add_dependencies(${target} halvemorrin_layers)
    endforeach()
endfunction()
