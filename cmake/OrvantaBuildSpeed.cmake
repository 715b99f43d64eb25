# Where a cold build's time goes, and why each choice below was made. Measured with ninja's log on
# a cold clone (no compiler cache). Before these choices the plain build was about 105
# CPU-minutes: the test programs' own sources half, the product's sources 30 %, moc and QML code
# generation 7 %, linking 4 %; the sanitized build more again, its test sources alone 58. With
# them, a cold `tools/dev test` on two cores takes 71 minutes and 114 CPU-minutes (it took 321):
# the plain build 28 minutes (product 36 % of its steps, tests 35, code generation 9, benchmarks
# 6, QML 4, linking 4, vendored 2), its tests 9, the sanitized build 22 (product 68 %, linking 8,
# code generation 7, QML 5, tests 5 from the cache), its tests 11. In the heavy units most time
# goes to optimising and describing GoogleTest and glaze templates, not to reading headers:
# - Line tables only (-g1) instead of full debug information: backtraces, sanitizer reports and
#   gdb's "where" still name files and lines, and units compile 10-25 % faster and link smaller.
#   -DORVANTA_DEBUG_INFO=full brings back locals and types for a debugger.
# - The tests' own sources are compiled with -Og: a test unit at -O2 -g took twice as long as at
#   -Og -g1, and what the tests exercise (the product's libraries) keeps the build's optimisation.
# - Compiling a file is partly reading the same headers (Qt, glaze, GoogleTest, the folder's own)
#   again: eight files at a time in one unit took about half the CPU time, and one test program's
#   three units merged into one took another 40 % off, so the tests' targets take sixteen. So the helpers a file keeps in
#   an anonymous namespace share the unit with its neighbours' and need names of their own.
#   -DCMAKE_UNITY_BUILD=OFF compiles file by file.
# - Linking some hundred test programs against static libraries: mold, where the compiler finds it.
# - The vendored libraries and the tests' own sources are built without the sanitizer flags in
#   both builds, so the sanitized build gets them from the compiler cache the plain build filled
#   (its test sources were the largest share of it). The product's libraries are instrumented and
#   the programs linked with the sanitizers' runtime, so every read, leak and undefined operation
#   in the product is still caught under every test; what goes unchecked is the tests' own code.
# - Precompiled headers are opt-in (ORVANTA_PRECOMPILE_HEADERS): each target's header came to
#   several hundred megabytes, which ccache stores again for every target and build, so with the
#   shared cache they cost more than they save.
# - Sixteen files per unit: the product's headers (Qt Quick, glaze, the records) are most of what
#   each unit compiles, so larger units compile them fewer times; a cold build of the programs
#   took 15% less processor time than with eight, and a unit still fits two cores' memory.
set(CMAKE_UNITY_BUILD ON CACHE BOOL "Compile several files of a target as one unit")
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16 CACHE STRING "Files per unit")

set(ORVANTA_DEBUG_INFO "lines" CACHE STRING "Debug information: lines (line tables) or full")
set_property(CACHE ORVANTA_DEBUG_INFO PROPERTY STRINGS lines full)
if(ORVANTA_DEBUG_INFO STREQUAL "lines")
    add_compile_options(-g1)
endif()

# How the tests' own sources are compiled (see above), the same in both builds; the libraries they
# test are not affected. Frame pointers let the sanitizers' fast unwinder walk through test code.
set(ORVANTA_TEST_COMPILE_OPTIONS -Og -fno-omit-frame-pointer)
set(ORVANTA_TEST_UNITY_BATCH_SIZE 16 CACHE STRING "Files per unit in the tests' targets")

include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=mold" ORVANTA_HAVE_MOLD)
if(ORVANTA_HAVE_MOLD)
    add_link_options(-fuse-ld=mold)
endif()

# Every test program carries the debug information of the static libraries it links, some three
# hundred megabytes each uncompressed: two build folders came to about thirty gigabytes and filled
# the disk. Compressed in the linked programs (not in the objects, so ccache keeps its entries)
# they take a fraction of that; gdb and the sanitizers' symbolizer read them as they are.
check_linker_flag(CXX "-Wl,--compress-debug-sections=zlib" ORVANTA_HAVE_COMPRESSED_DEBUG)
if(ORVANTA_HAVE_COMPRESSED_DEBUG)
    add_link_options(-Wl,--compress-debug-sections=zlib)
endif()

# UndefinedBehaviorSanitizer keeps a record per check, each with pointers the loader relocates: a
# sanitized test program carried some 120 MB of relocation entries, a third of its size, and the
# sanitized build folder about 19 GB. Packed relative relocations take that to a few megabytes;
# glibc has loaded them since 2.36.
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" ORVANTA_HAVE_PACKED_RELOCATIONS)
if(ORVANTA_HAVE_PACKED_RELOCATIONS)
    add_link_options(-Wl,-z,pack-relative-relocs)
endif()

option(ORVANTA_PRECOMPILE_HEADERS "Precompile the headers most files of a target include" OFF)

# Below this many C++ files, building the header once costs about what it saves.
set(ORVANTA_PCH_MIN_SOURCES 4)

set(ORVANTA_PCH_STD <algorithm> <array> <chrono> <cstdint> <expected> <filesystem> <format> <functional>
    <map> <memory> <optional> <string> <string_view> <utility> <vector>)
set(ORVANTA_PCH_QT_CORE <QByteArray> <QCoreApplication> <QDir> <QFile> <QJsonArray> <QJsonDocument>
    <QJsonObject> <QLoggingCategory> <QObject> <QPointer> <QString> <QStringList> <QTimer> <QUrl>
    <QVariant>)
set(ORVANTA_PCH_QT_GUI <QGuiApplication> <QImage>)
set(ORVANTA_PCH_QT_QUICK <QQmlEngine> <QQuickItem> <QQuickWindow>)
set(ORVANTA_PCH_GTEST <gtest/gtest.h>)

# Every target a target links, directly or through other targets of the project.
function(_orvanta_link_closure out target)
    set(seen ${${out}})
    set(pending ${target})
    while(pending)
        list(POP_FRONT pending current)
        if(NOT TARGET ${current} OR current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        get_target_property(type ${current} TYPE)
        set(links)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct ${current} LINK_LIBRARIES)
            if(direct)
                list(APPEND links ${direct})
            endif()
        endif()
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND links ${interface})
        endif()
        foreach(link IN LISTS links)
            # $<LINK_ONLY:x> and other generator expressions: keep the target inside.
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            if(TARGET ${link})
                list(APPEND pending ${link})
            endif()
        endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_orvanta_targets_of out directory)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        _orvanta_targets_of(more ${subdirectory})
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Called once, after every folder is added.
function(orvanta_precompile_headers)
    if(NOT ORVANTA_PRECOMPILE_HEADERS)
        return()
    endif()
    _orvanta_targets_of(targets ${PROJECT_SOURCE_DIR})
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.cpp$")
        list(LENGTH sources count)
        if(count LESS ORVANTA_PCH_MIN_SOURCES)
            continue()
        endif()
        get_target_property(skip ${target} ORVANTA_NO_PCH)
        if(skip)
            continue()
        endif()
        set(closure)
        _orvanta_link_closure(closure ${target})
        set(headers ${ORVANTA_PCH_STD})
        if(Qt6::Core IN_LIST closure)
            list(APPEND headers ${ORVANTA_PCH_QT_CORE})
        endif()
        if(Qt6::Gui IN_LIST closure)
            list(APPEND headers ${ORVANTA_PCH_QT_GUI})
        endif()
        if(Qt6::Quick IN_LIST closure)
            list(APPEND headers ${ORVANTA_PCH_QT_QUICK})
        endif()
        if(GTest::gtest IN_LIST closure OR GTest::GTest IN_LIST closure)
            list(APPEND headers ${ORVANTA_PCH_GTEST})
        endif()
        target_precompile_headers(${target} PRIVATE ${headers})
    endforeach()
endfunction()

# Called once, after every folder is added. AUTOMOC compiles a target's moc output through one file
# in the build folder; in a unit of its own it reads the same Qt and class headers as the units of
# the target's sources once more (the product's came to 250 CPU-seconds in each build). So it joins
# a unit of the product's targets, which each build compiles with its own flags anyway. The tests'
# targets keep it apart: their units are compiled alike in both builds and the sanitized build takes
# them from the compiler cache, but a unit that holds this file names the build folder, so it would
# be compiled afresh there.
function(orvanta_keep_moc_out_of_test_units)
    _orvanta_targets_of(targets ${PROJECT_SOURCE_DIR})
    foreach(target IN LISTS targets)
        get_target_property(automoc ${target} AUTOMOC)
        get_target_property(binary_dir ${target} BINARY_DIR)
        get_target_property(source_dir ${target} SOURCE_DIR)
        file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${source_dir})
        if(automoc AND folder MATCHES "(^|/)(tests|bench)(/|$)")
            set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
                TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()

# Called once, after every folder is added. The targets of the tests' folders (the test programs,
# their fixtures and the shared test support) compile with ORVANTA_TEST_COMPILE_OPTIONS; the
# product's targets take the sanitizers' options in the sanitized build.
function(orvanta_compile_by_kind)
    _orvanta_targets_of(targets ${PROJECT_SOURCE_DIR})
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        get_target_property(source_dir ${target} SOURCE_DIR)
        file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${source_dir})
        if(folder MATCHES "^third_party/")
            continue()
        elseif(folder MATCHES "(^|/)tests(/|$)")
            target_compile_options(${target} PRIVATE ${ORVANTA_TEST_COMPILE_OPTIONS})
            set_property(TARGET ${target} PROPERTY UNITY_BUILD_BATCH_SIZE ${ORVANTA_TEST_UNITY_BATCH_SIZE})
        elseif(ORVANTA_SANITIZER_COMPILE_OPTIONS)
            target_compile_options(${target} PRIVATE ${ORVANTA_SANITIZER_COMPILE_OPTIONS})
        endif()
    endforeach()
endfunction()
