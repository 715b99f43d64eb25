# orvanta_add_test(NAME SOURCES file... [LIBRARIES lib...] [PROGRAMS program...] [SHARDS n])
# A GoogleTest binary with the shared test support, run by CTest as orvanta_add_test_runs says.
# PROGRAMS names built programs the tests start, so they are built first.
function(orvanta_add_test name)
    cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;LIBRARIES;PROGRAMS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE orvanta_tests_support ${ARG_LIBRARIES})
    orvanta_test_layer(${ARG_LIBRARIES})
    if(ARG_PROGRAMS)
        add_dependencies(${name} ${ARG_PROGRAMS})
    endif()
    # Included into a unit of several files, a file's fixtures in an anonymous namespace look to
    # GCC like a header's, which it warns about; each file is still the only user of its own.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    orvanta_add_test_runs(${name} SHARDS ${ARG_SHARDS})
endfunction()

# orvanta_add_test_runs(TARGET [SHARDS n] [ENVIRONMENT var=value...] [LABELS label...] [TIMEOUT s])
# Registers a GoogleTest binary with CTest as n processes (GoogleTest's own sharding), each running
# its share of the tests one after another. A process per test case costs far more than the tests:
# starting a Qt GUI application, and in the sanitized build the sanitizers' start and leak check,
# came to 0.4 and 1.2 CPU-seconds per test. Shards keep a long binary from holding up the run's end.
# One test case alone: build/bin/<binary> --gtest_filter='Suite.Case'.
function(orvanta_add_test_runs target)
    cmake_parse_arguments(ARG "" "SHARDS;TIMEOUT" "ENVIRONMENT;LABELS" ${ARGN})
    if(NOT ARG_SHARDS)
        set(ARG_SHARDS 1)
    endif()
    if(NOT ARG_ENVIRONMENT)
        set(ARG_ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(index RANGE ${last})
        set(test ${target})
        set(environment ${ARG_ENVIRONMENT})
        if(ARG_SHARDS GREATER 1)
            math(EXPR number "${index} + 1")
            set(test ${target}.${number}-of-${ARG_SHARDS})
            list(APPEND environment GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${index})
        endif()
        add_test(NAME ${test} COMMAND ${target})
        set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}")
        if(ARG_LABELS)
            set_tests_properties(${test} PROPERTIES LABELS "${ARG_LABELS}")
        endif()
        if(ARG_TIMEOUT)
            set_tests_properties(${test} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
        endif()
    endforeach()
endfunction()

# orvanta_add_qml_tests(): one CTest test per tst_*.qml file of the calling folder and its
# subfolders, which group the files by area; the test is named after the file alone. Files named
# tst_gl_*.qml test what custom materials and effects draw, which the software scene graph does
# not: they run on the OpenGL scene graph with Mesa llvmpipe, each against an Xvfb of its own
# (tests/support/with-xvfb); the others run offscreen on the software scene graph.
function(orvanta_add_qml_tests)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.qml)
    foreach(file ${files})
        get_filename_component(name ${file} NAME_WE)
        if(name MATCHES "^tst_gl_")
            add_test(NAME qml.${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/with-xvfb
                     $<TARGET_FILE:orvanta_qml_test_runner> -input ${file})
        else()
            add_test(NAME qml.${name} COMMAND orvanta_qml_test_runner -input ${file})
            set_tests_properties(qml.${name} PROPERTIES
                ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software")
        endif()
    endforeach()
endfunction()

# Every test's time limit, so that a hang fails within minutes with the test's name and output,
# where it held its slot until CI's own limit. The default is a few times the slowest honest run
# of a test on two cores under the sanitizers; a test that needs more says so with its TIMEOUT
# (orvanta_add_test_runs) or its own property.
set(ORVANTA_TEST_TIMEOUT 300 CACHE STRING "Seconds a test may run before CTest ends it, unless it says more")

function(_orvanta_directories_of out directory)
    set(directories ${directory})
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        _orvanta_directories_of(more ${subdirectory})
        list(APPEND directories ${more})
    endforeach()
    set(${out} ${directories} PARENT_SCOPE)
endfunction()

# Called once, after every folder is added: the tests that name no limit get the default.
function(orvanta_limit_test_times)
    _orvanta_directories_of(directories ${PROJECT_SOURCE_DIR})
    foreach(directory IN LISTS directories)
        get_property(tests DIRECTORY ${directory} PROPERTY TESTS)
        foreach(test IN LISTS tests)
            get_test_property(${test} TIMEOUT DIRECTORY ${directory} timeout)
            if(NOT timeout)
                set_tests_properties(${test} DIRECTORY ${directory} PROPERTIES TIMEOUT ${ORVANTA_TEST_TIMEOUT})
            endif()
        endforeach()
    endforeach()
endfunction()
