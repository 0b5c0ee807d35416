# The sanitizer pass and the fuzz targets (see tools/sanitize and tests/fuzz/).
#
# TOVRIN_SANITIZE builds everything with AddressSanitizer and UndefinedBehaviorSanitizer; any
# report ends the program with an error (no recovery), so a test that triggers one fails.
# TOVRIN_BUILD_FUZZ adds the libFuzzer targets of tests/fuzz (clang only); it also gives the
# whole build libFuzzer's coverage instrumentation, so the fuzzers see inside the libraries.
option(TOVRIN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TOVRIN_BUILD_FUZZ "Build the libFuzzer targets (clang, with TOVRIN_SANITIZE)" OFF)

if(TOVRIN_SANITIZE)
    if(MSVC)
        message(FATAL_ERROR "TOVRIN_SANITIZE needs clang or gcc")
    endif()
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(TOVRIN_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT TOVRIN_SANITIZE)
        message(FATAL_ERROR "TOVRIN_BUILD_FUZZ needs clang and TOVRIN_SANITIZE")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
