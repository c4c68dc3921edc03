# Compiler settings shared by every target of the project.

# uBLAS re-checks the shape of every expression unless this is defined; with
# the checks a fit of 10^6 points takes minutes instead of a fraction of a
# second, so it is defined for every build type, debug included.
add_compile_definitions(BOOST_UBLAS_NDEBUG)

add_compile_options(-Wall -Wextra -Wpedantic)

if(HALVEMORRIN_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer: line tables are enough for its stacks and keep the build
# short. Qt itself is not instrumented; tests/tsan.supp names what of it
# must be passed over.
if(HALVEMORRIN_SANITIZE_THREAD)
    if(HALVEMORRIN_SANITIZE)
        message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer")
    endif()
    add_compile_options(-fsanitize=thread -g1)
    add_link_options(-fsanitize=thread)
endif()

# libFuzzer targets: everything instrumented for coverage and checked by the
# sanitizers; only the fuzzer executables link the fuzzer's main.
if(HALVEMORRIN_BUILD_FUZZERS)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# Every project library is a static library named halvemorrin_<subsystem>.
function(halvemorrin_library name)
    add_library(halvemorrin_${name} STATIC ${ARGN})
    add_library(Halvemorrin::${name} ALIAS halvemorrin_${name})
    target_include_directories(halvemorrin_${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# halvemorrin_list_executables(<file>): writes the path of every executable
# target defined so far, in every folder of the project, to <file> when the
# build system is generated.
function(halvemorrin_list_executables file)
    set(folders ${PROJECT_SOURCE_DIR})
    set(paths "")
    while(folders)
        list(POP_FRONT folders folder)
        get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${subfolders})
        get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "EXECUTABLE")
                string(APPEND paths "$<TARGET_FILE:${target}>\n")
            endif()
        endforeach()
    endwhile()
    file(GENERATE OUTPUT ${file} CONTENT "${paths}")
endfunction()
