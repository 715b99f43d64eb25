# The version and the commit a binary was built from, as a small generated header; the commit
# itself is one generated source file.
execute_process(
    COMMAND git -C ${CMAKE_SOURCE_DIR} rev-parse --short=12 HEAD
    OUTPUT_VARIABLE ORVANTA_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT ORVANTA_COMMIT)
    set(ORVANTA_COMMIT "unknown")
endif()
# The pages the tray's links open: the product's own site unless the build names others.
set(ORVANTA_SPONSOR_URL "https://orvanta.app/sponsor" CACHE STRING "The page of the tray's sponsor link")
set(ORVANTA_COMMUNITY_URL "https://orvanta.app/community" CACHE STRING "The page of the tray's community link")
set(ORVANTA_FOLLOW_URL "https://orvanta.app/follow" CACHE STRING "The page of the tray's follow link")
# The product's documentation, which the launcher's footer menu, the settings' About page and the
# onboarding open.
set(ORVANTA_DOCUMENTATION_URL "https://docs.orvanta.app" CACHE STRING "The product's documentation")
# Where the store pages' "Report issue" leads.
set(ORVANTA_EXTENSION_ISSUES_URL "https://orvanta.app/extensions/issues/new" CACHE STRING
    "The new-issue page of the repository of the product's extensions")
# The product's web site, sent to services that ask who calls them, and the public API addresses
# of the cloud AI services, used when a provider entry names no URL of its own.
set(ORVANTA_WEBSITE_URL "https://orvanta.app" CACHE STRING "The product's web site")
set(ORVANTA_OPENAI_API_URL "https://api.openai.com/v1" CACHE STRING "The OpenAI API, ending in /v1")
set(ORVANTA_GROQ_API_URL "https://api.groq.com/openai/v1" CACHE STRING "The Groq API, ending in /openai/v1")
set(ORVANTA_MISTRAL_API_URL "https://api.mistral.ai/v1" CACHE STRING "The Mistral API, ending in /v1")
set(ORVANTA_OPENROUTER_API_URL "https://openrouter.ai/api/v1" CACHE STRING "The OpenRouter API, ending in /api/v1")
# The bug-report link and the store intro's links: the product's source repository (the link adds
# "/issues/new"), the repository of the store's extensions and the extension documentation.
set(ORVANTA_REPOSITORY_URL "https://github.com/vevuderiv/orvanta" CACHE STRING
    "The product's source repository page, base of the bug-report link")
set(ORVANTA_EXTENSIONS_REPOSITORY_URL "https://github.com/vevuderiv/extensions" CACHE STRING
    "The repository of the own store's extensions")
set(ORVANTA_EXTENSION_DOCS_URL "https://docs.orvanta.app/extensions" CACHE STRING "The extension documentation")
# Where the browser commands send a user who has no browser connected.
set(ORVANTA_BROWSER_EXTENSION_DOCS_URL "https://docs.orvanta.app/browser-extension" CACHE STRING
    "The documentation page of the browser extension")
# The one sentence the settings' About page says of the product under its name.
set(ORVANTA_TAGLINE "A keyboard launcher for your apps, files, clipboard and commands."
    CACHE STRING "The product's one-sentence tagline")
# Where a binary comes from, as bug reports name it ("inno" for the Windows installer's build).
set(ORVANTA_CHANNEL "source" CACHE STRING "The distribution channel of the build")
# The GUID (in braces) under which the Windows setup registers its uninstall entry; the setup
# script uses the same value.
set(ORVANTA_INSTALLER_APP_ID "{6F1C2A3E-9B47-4D85-A2E0-5C7B1D3F8E64}" CACHE STRING
    "The application identifier of the Windows setup")
# The release feed of the update check, in the form of GitHub's latest-release answer.
set(ORVANTA_UPDATE_FEED_URL "https://api.github.com/repos/vevuderiv/orvanta/releases/latest" CACHE STRING
    "The release feed the update check reads")
set(ORVANTA_BUILD_DESCRIPTION "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} - ${CMAKE_BUILD_TYPE}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_info.h.in ${CMAKE_BINARY_DIR}/generated/build_info.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_commit.cpp.in ${CMAKE_BINARY_DIR}/generated/build_commit.cpp @ONLY)
add_library(orvanta_build_info STATIC ${CMAKE_BINARY_DIR}/generated/build_commit.cpp)
target_include_directories(orvanta_build_info PUBLIC ${CMAKE_BINARY_DIR}/generated)
