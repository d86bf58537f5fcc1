# Shared build settings and the helpers every module folder uses.

add_library(ostrel_options INTERFACE)
target_include_directories(ostrel_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(ostrel_options INTERFACE -Wall -Wextra)
if(OSTREL_SANITIZE)
    target_compile_options(ostrel_options INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    target_link_options(ostrel_options INTERFACE -fsanitize=address,undefined)
endif()

# A test build links about two hundred programs, each with the whole game in
# it: LLVM's linker does that in half the CPU time of the system's
# default one. Without it the default links as before.
find_program(OSTREL_LLD ld.lld)
mark_as_advanced(OSTREL_LLD)
if(OSTREL_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# Extra compile options for the test and benchmark programs' own sources,
# not for the libraries they test: scripts/test compiles them at -O0, which
# takes about half the time of -O1 under the sanitizers, while the game's
# code keeps its -O1 so the end-to-end tests play at speed. (That build only
# compiles the benchmarks; they are measured in the Release build.)
set(OSTREL_TEST_PROGRAM_OPTIONS "" CACHE STRING
    "Compile options added to the test, fuzz replay and benchmark programs' own sources")
separate_arguments(ostrel_test_program_options UNIX_COMMAND "${OSTREL_TEST_PROGRAM_OPTIONS}")

if(OSTREL_FUZZ)
    # Libraries get coverage instrumentation; only fuzz targets link the driver.
    target_compile_options(ostrel_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
        -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(ostrel_options INTERFACE -fsanitize=address,undefined)
endif()

# ostrel_library(NAME SOURCES ... [LIBS ...]): one module folder, one library.
function(ostrel_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ostrel_options ${ARG_LIBS})
endfunction()

# ostrel_library_part(GROUP NAME SOURCES ... [LIBS ...]): one folder of a
# group of folders that include each other (docs/architecture.md, "Layers"):
# the group is one library, GROUP, and NAME stays the folder's name for the
# targets that link it. The group links what its folders need, less its own
# parts, once every folder is in (at the end of the top directory).
function(ostrel_library_part group name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT TARGET ${group})
        add_library(${group} STATIC)
        target_link_libraries(${group} PUBLIC ostrel_options)
        # A deferred call reads its arguments when it runs: bind the name now.
        cmake_language(EVAL CODE
            "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL ostrel_link_library_group [[${group}]])")
    endif()
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    target_sources(${group} PRIVATE ${ARG_SOURCES})
    add_library(${name} ALIAS ${group})
    set_property(GLOBAL APPEND PROPERTY ${group}_PARTS ${name})
    set_property(GLOBAL APPEND PROPERTY ${group}_LIBS ${ARG_LIBS})
endfunction()

function(ostrel_link_library_group group)
    get_property(parts GLOBAL PROPERTY ${group}_PARTS)
    get_property(libs GLOBAL PROPERTY ${group}_LIBS)
    list(REMOVE_DUPLICATES libs)
    list(REMOVE_ITEM libs ${parts} ${group})
    target_link_libraries(${group} PUBLIC ${libs})
endfunction()

# A test program's own sources compiled as one unit: each of them parses
# GoogleTest, GoogleMock and the engine's headers again, about half of its
# compile time, and the test sources are the larger part of a cold test
# build (docs/ci.md). Names private to a test file must then differ from
# those of the other files of its program, and a fixture in an anonymous
# namespace keeps its tests in that namespace (the compiler takes an
# included file for a header, where a test class of external linkage on a
# base of internal linkage is a fault).
option(OSTREL_UNITY_TESTS "Compile each test program's own sources as one unit" ON)

# ostrel_test(NAME SOURCES ... [LIBS ...] [GL] [NO_CTEST]): one GoogleTest executable, one
# CTest entry. GL marks tests that open an OpenGL context: Mesa's unloaded
# driver leaves LeakSanitizer reports behind, so leak detection is off there.
function(ostrel_test name)
    cmake_parse_arguments(ARG "GL;NO_CTEST" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${ostrel_test_program_options})
    list(LENGTH ARG_SOURCES _count)
    if(OSTREL_UNITY_TESTS AND _count GREATER 1)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    endif()
    target_link_libraries(${name} PRIVATE ostrel_options ostrel_testsupport ${ARG_LIBS}
        GTest::gtest GTest::gtest_main GTest::gmock)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # NO_CTEST: the caller registers the binary's tests itself.
    if(ARG_NO_CTEST)
        return()
    endif()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(ARG_GL)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
    endif()
endfunction()

# ostrel_bench(NAME SOURCES ... [LIBS ...]): a Google Benchmark executable (not in CTest).
function(ostrel_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${ostrel_test_program_options})
    target_link_libraries(${name} PRIVATE ostrel_options ostrel_benchsupport ${ARG_LIBS} benchmark::benchmark)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# ostrel_fuzz(NAME SOURCES ... [LIBS ...]): a reader's fuzz target. In the
# fuzz build (clang) a libFuzzer executable; in the test build the same code
# under a plain driver, and a CTest entry NAME_corpus that runs it once over
# every file of fuzz/corpus/NAME, so a fault once found stays fixed.
function(ostrel_fuzz name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    if(OSTREL_FUZZ)
        add_executable(${name} ${ARG_SOURCES})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_libraries(${name} PRIVATE ostrel_options ${ARG_LIBS})
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    endif()
    if(OSTREL_TESTS)
        # The driver is the same for every target: compiled once.
        if(NOT TARGET ostrel_corpus_replay)
            add_library(ostrel_corpus_replay STATIC ${PROJECT_SOURCE_DIR}/fuzz/CorpusReplay.cpp)
            target_compile_options(ostrel_corpus_replay PRIVATE ${ostrel_test_program_options})
            target_link_libraries(ostrel_corpus_replay PRIVATE ostrel_options)
        endif()
        add_executable(${name}_replay ${ARG_SOURCES})
        target_compile_options(${name}_replay PRIVATE ${ostrel_test_program_options})
        target_link_libraries(${name}_replay PRIVATE ostrel_options ostrel_corpus_replay ${ARG_LIBS})
        set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
        add_test(NAME ${name}_corpus COMMAND ${name}_replay ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name}
            WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
        set_tests_properties(${name}_corpus PROPERTIES
            ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/fuzz/lsan.supp")
    endif()
endfunction()
