# One folder = one target = one layer.
#
# orvanta_layer([USES folder...] [LINKS folder...]) declares the calling folder's layer: its
# library, named after the folder (orvanta_target_name), gets the project root as its include root
# and links the targets of the folders it may use. A folder that builds only programs (bridges,
# inference, bench) declares its uses the same way; there is then no library to link.
#
# A feature has two halves, and the configuration holds both to their side of the root search
# (server/root): a feature's views/ folder (its root provider and root items, view hosts, built-in
# extension) comes after server/root, and the feature's own folder, its services and actions,
# reaches server/root through none of its uses. A layer with views only has no views/ folder and
# says so in its paragraph.
#
# USES names the folders whose headers the folder's files include; tools/check-layers faults one
# that none of them includes. LINKS names the few the folder needs at link time only, like the
# QML module the server program carries, whose components C++ never includes; the check faults
# one the folder includes, which belongs under USES.
#
# Test folders declare nothing: orvanta_add_test records that <folder>/tests may use its parent
# folder, tests/support and the folders of the libraries it links.
#
# At the end of the configuration orvanta_write_layers() writes every declaration to
# <build>/layers.txt ("folder|target|uses|links"), which tools/check-layers reads with every
# #include of the sources.

# The target of a folder: "orvanta_" and the folder's path, with "server/" left out and "/" as "_".
function(orvanta_target_name out folder)
    string(REGEX REPLACE "^server/" "" name "${folder}")
    string(REPLACE "/" "_" name "${name}")
    set(${out} "orvanta_${name}" PARENT_SCOPE)
endfunction()

function(orvanta_layer)
    cmake_parse_arguments(ARG "" "" "USES;LINKS" ${ARGN})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    orvanta_target_name(target "${folder}")
    # A feature's views/ folder (its root provider, views and commands) stands above the root
    # search, so that the root search and the services under it never reach a view.
    if(folder MATCHES "^server/.+/views$" AND NOT TARGET orvanta_root)
        message(FATAL_ERROR "${folder} is a feature's views/ folder, which stands above the root search: the root "
                            "CMakeLists.txt adds it after server/root")
    endif()
    set(use_targets)
    set(link_targets)
    # Every layer the folder reaches through its uses, and for each the use it goes through.
    set(reach)
    set(through)
    foreach(use IN LISTS ARG_USES ARG_LINKS)
        if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${use}/CMakeLists.txt)
            message(FATAL_ERROR "${folder} declares a use of ${use}, which is no folder of the project")
        endif()
        orvanta_target_name(use_target "${use}")
        # The folders come from the ground up: what a folder uses is there before it.
        if(NOT TARGET ${use_target} AND NOT folder MATCHES "(^|/)tests(/|$)")
            message(FATAL_ERROR "${folder} declares a use of ${use}, which the root CMakeLists.txt adds after it")
        endif()
        if(use IN_LIST ARG_LINKS)
            list(APPEND link_targets ${use_target})
        else()
            list(APPEND use_targets ${use_target})
        endif()
        get_property(use_reach GLOBAL PROPERTY ORVANTA_REACH_${use_target})
        foreach(reached IN LISTS use_target use_reach)
            if(NOT reached IN_LIST reach)
                list(APPEND reach ${reached})
                list(APPEND through ${use})
            endif()
        endforeach()
    endforeach()
    set_property(GLOBAL PROPERTY ORVANTA_REACH_${target} ${reach})
    # The services half of a feature with a views/ folder never reaches the root search.
    list(FIND reach orvanta_root root_at)
    if(folder MATCHES "^server/" AND NOT folder MATCHES "(^|/)tests(/|$)" AND root_at GREATER -1
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/views/CMakeLists.txt)
        list(GET through ${root_at} via)
        message(FATAL_ERROR "${folder} is the services half of a feature with a views/ folder, which stands below the "
                            "root search, but it reaches server/root through ${via}: what uses the root search "
                            "belongs in ${folder}/views")
    endif()
    if(TARGET ${target})
        # A folder of headers only is an interface library: what it uses passes to its users.
        get_target_property(type ${target} TYPE)
        set(scope PUBLIC)
        if(type STREQUAL "INTERFACE_LIBRARY")
            set(scope INTERFACE)
        endif()
        target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR})
        # A module the server loads sees the headers of what it uses but links none of it: the
        # program has it already, and a second copy in the module would be a second state.
        if(NOT type STREQUAL "MODULE_LIBRARY")
            target_link_libraries(${target} ${scope} ${use_targets} ${link_targets})
        endif()
    endif()
    list(JOIN use_targets "," joined)
    list(JOIN link_targets "," linked)
    set_property(GLOBAL APPEND PROPERTY ORVANTA_LAYERS "${folder}|${target}|${joined}|${linked}")
endfunction()

# Called by orvanta_add_test and the other test helpers: the calling test folder may use the
# libraries it links (by target name; names that are not layers, like Qt6::Gui, are ignored).
function(orvanta_test_layer)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(parent "${folder}" DIRECTORY)
    orvanta_target_name(parent_target "${parent}")
    list(JOIN ARGN "," joined)
    set_property(GLOBAL APPEND PROPERTY ORVANTA_LAYERS "${folder}|-|${parent_target},orvanta_tests_support,${joined}")
endfunction()

function(orvanta_write_layers)
    get_property(layers GLOBAL PROPERTY ORVANTA_LAYERS)
    list(REMOVE_DUPLICATES layers)
    list(SORT layers)
    list(JOIN layers "\n" text)
    file(WRITE ${CMAKE_BINARY_DIR}/layers.txt.new "${text}\n")
    configure_file(${CMAKE_BINARY_DIR}/layers.txt.new ${CMAKE_BINARY_DIR}/layers.txt COPYONLY)
endfunction()
