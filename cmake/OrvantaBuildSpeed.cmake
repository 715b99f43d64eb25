# What a cold build costs. Measured with .ninja_log: most compile time is every file parsing the
# same standard-library, Qt and GoogleTest headers again, and linking some fifty programs against
# static libraries with full debug information. So:
#   - mold links, where the compiler finds it;
#   - line tables instead of full debug information: backtraces, gdb's "where" and sanitizer
#     reports keep their files and lines (ORVANTA_FULL_DEBUG_INFO=ON brings back -g);
#   - each target with a few sources precompiles the headers nearly all of its files include.
# ccache keeps working: tools/dev sets the sloppiness that precompiled headers need.

include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=mold" ORVANTA_HAVE_MOLD)
if(ORVANTA_HAVE_MOLD)
    add_link_options(-fuse-ld=mold)
endif()

option(ORVANTA_FULL_DEBUG_INFO "Full debug information instead of line tables" OFF)
if(NOT ORVANTA_FULL_DEBUG_INFO)
    foreach(language C CXX)
        string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${language}_FLAGS_RELWITHDEBINFO
               "${CMAKE_${language}_FLAGS_RELWITHDEBINFO}")
    endforeach()
endif()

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
set(ORVANTA_PCH_GLAZE <glaze/glaze.hpp>)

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
        if(glaze::glaze IN_LIST closure)
            list(APPEND headers ${ORVANTA_PCH_GLAZE})
        endif()
        if(GTest::gtest IN_LIST closure OR GTest::GTest IN_LIST closure)
            list(APPEND headers ${ORVANTA_PCH_GTEST})
        endif()
        target_precompile_headers(${target} PRIVATE ${headers})
    endforeach()
endfunction()
