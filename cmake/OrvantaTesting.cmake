# orvanta_add_test(NAME SOURCES file... [LIBRARIES lib...] [PROGRAMS program...])
# A GoogleTest binary with the shared test support; every test case becomes a CTest test.
# PROGRAMS names built programs the tests start, so they are built first.
function(orvanta_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;PROGRAMS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE orvanta_tests_support ${ARG_LIBRARIES})
    orvanta_test_layer(${ARG_LIBRARIES})
    if(ARG_PROGRAMS)
        add_dependencies(${name} ${ARG_PROGRAMS})
    endif()
    # Listing the tests is quick, but on a machine busy with several builds it can take far longer
    # than CMake's default of 5 s, and a timed-out listing fails the whole run.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES DISCOVERY_TIMEOUT 120
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# orvanta_add_qml_tests(): one CTest test per tst_*.qml file of the calling folder. Files named
# tst_gl_*.qml test what custom materials and effects draw, which the software scene graph does
# not: they run on the OpenGL scene graph with Mesa llvmpipe, each against an Xvfb of its own
# (tests/support/with-xvfb); the others run offscreen on the software scene graph.
function(orvanta_add_qml_tests)
    file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.qml)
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
