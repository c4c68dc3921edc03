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
