# Where the server's start-up code lies in the program. The kernel maps a program's pages 64 KiB
# around each page it touches, so a start-up that runs 2 MB of functions spread over the server's
# 13 MB of code kept nearly all of those 13 MB resident, and the read-only data beside them too.
# Laid out together, start-up maps about what it runs: the idle server's own resident pages went
# from 15 to 7 MB.
#
# Every unit keeps each function and each datum in a section of its own (in both builds, so the
# tests' objects stay shared between them in the compiler cache), and the server's link places
# the sections that tools/memory/startup-order found start-up to use first, in the order of
# server/app/startup-order.ld. mold, which links everything else, takes no such order, so the
# server links with GNU ld (about ten seconds instead of half of one) where that linker takes
# one. A section the file names that no longer exists is skipped; new start-up code lies with the
# rest until the file is written again. The sanitized build keeps mold: its layout matters to no
# one.
include(CheckLinkerFlag)
add_compile_options(-ffunction-sections -fdata-sections)

file(WRITE ${CMAKE_BINARY_DIR}/section-ordering-check.ld ".text : { *(.text.main) }\n")
set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=bfd)
check_linker_flag(CXX "-Wl,--section-ordering-file=${CMAKE_BINARY_DIR}/section-ordering-check.ld"
    ORVANTA_HAVE_SECTION_ORDERING)
unset(CMAKE_REQUIRED_LINK_OPTIONS)

# orvanta_startup_layout(<target> <order file>)
function(orvanta_startup_layout target order)
    if(ORVANTA_SANITIZE OR NOT ORVANTA_HAVE_SECTION_ORDERING)
        return()
    endif()
    target_link_options(${target} PRIVATE -fuse-ld=bfd "-Wl,--section-ordering-file=${order}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order})
endfunction()
