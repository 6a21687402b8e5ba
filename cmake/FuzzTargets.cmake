# The fuzz targets of fuzz/, built with clang as an external project when clang
# with libFuzzer is installed (Debian: clang), and run by CTest for a few
# seconds each; scripts/fuzz.sh runs them long.
find_program(RUVO_CLANGXX NAMES clang++ clang++-14)
if(NOT RUVO_CLANGXX)
    message(STATUS "Fuzz targets: clang++ not found, not built")
    return()
endif()
set(probe "${CMAKE_BINARY_DIR}/fuzz-probe.cpp")
file(WRITE "${probe}" "#include <cstddef>\n#include <cstdint>\nextern \"C\" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }\n")
execute_process(COMMAND ${RUVO_CLANGXX} -fsanitize=fuzzer,address,undefined "${probe}" -o "${CMAKE_BINARY_DIR}/fuzz-probe"
                RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
if(NOT probe_result EQUAL 0)
    message(STATUS "Fuzz targets: ${RUVO_CLANGXX} has no libFuzzer, not built")
    return()
endif()
message(STATUS "Fuzz targets: built with ${RUVO_CLANGXX}")

include(ExternalProject)
ExternalProject_Add(ruvo_fuzz
    SOURCE_DIR "${CMAKE_SOURCE_DIR}/fuzz"
    BINARY_DIR "${CMAKE_BINARY_DIR}/fuzz"
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${RUVO_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
               -DCMAKE_PREFIX_PATH=${CMAKE_PREFIX_PATH}
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")

# name, then the folder of its seeds
set(RUVO_FUZZ_TARGETS
    "fuzz_answer_readers|${CMAKE_SOURCE_DIR}/tests/data"
    "fuzz_html_text|${CMAKE_SOURCE_DIR}/fuzz/seeds/html"
    "fuzz_log_masking|${CMAKE_SOURCE_DIR}/tests/data")
foreach(entry IN LISTS RUVO_FUZZ_TARGETS)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 seeds)
    # A fresh corpus folder of its own, so that the seeds are never written to.
    add_test(NAME ${name}
        COMMAND sh -c "rm -rf corpus && mkdir corpus && exec \"$0\" -max_total_time=5 -timeout=10 -print_final_stats=1 corpus \"$1\""
                "${CMAKE_BINARY_DIR}/fuzz/${name}" "${seeds}"
        WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz/${name}.run")
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz/${name}.run")
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 120)
endforeach()
