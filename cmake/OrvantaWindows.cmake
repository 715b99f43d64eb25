# What a program of this system needs to be built for Windows, and nothing on any other platform.
#
# orvanta_windows_program(<target> [GUI] [OWN_MAIN] [RESOURCES <file.rc.in>]) gives the target
#   - the application manifest cmake/windows/orvanta.manifest (run as the invoker, UTF-8 as the
#     active code page): merged into the one MSVC's linker writes, compiled in as resource 1 of
#     type RT_MANIFEST elsewhere (MinGW);
#   - with GUI, the GUI subsystem, so that starting the program opens no console; OWN_MAIN says
#     that its entry stays its own main() rather than Qt's entry point, which MSVC's linker must
#     be told;
#   - with RESOURCES, that resource script, configured (@ONLY) into the build folder: it names
#     its files by absolute paths such as @PROJECT_SOURCE_DIR@/..., since resource compilers
#     differ in where they look for a relative one.
#
# Off Windows the function returns at once: the Linux build does not change.
if(WIN32)
    enable_language(RC)
endif()

function(orvanta_windows_program target)
    if(NOT WIN32)
        return()
    endif()
    cmake_parse_arguments(ARG "GUI;OWN_MAIN" "RESOURCES" "" ${ARGN})
    set(manifest ${PROJECT_SOURCE_DIR}/cmake/windows/orvanta.manifest)
    if(MSVC)
        target_sources(${target} PRIVATE ${manifest})
    else()
        # 1 = CREATEPROCESS_MANIFEST_RESOURCE_ID, 24 = RT_MANIFEST.
        set(manifest_rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-manifest.rc)
        file(GENERATE OUTPUT ${manifest_rc} CONTENT "1 24 \"${manifest}\"\n")
        target_sources(${target} PRIVATE ${manifest_rc})
    endif()
    if(ARG_RESOURCES)
        get_filename_component(template ${ARG_RESOURCES} ABSOLUTE)
        get_filename_component(name ${template} NAME)
        string(REGEX REPLACE "\\.in$" "" name "${name}")
        configure_file(${template} ${CMAKE_CURRENT_BINARY_DIR}/${name} @ONLY)
        target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name})
    endif()
    if(ARG_GUI)
        set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
        if(ARG_OWN_MAIN AND MSVC)
            target_link_options(${target} PRIVATE /ENTRY:mainCRTStartup)
        endif()
    endif()
endfunction()
