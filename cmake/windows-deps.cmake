# The libraries the Windows program reads the launchers' records with, all
# linked in, so that the .exe stays one file importing only system DLLs:
#   core_win_libyaml        libyaml, static
#   core_win_sqlite         SQLite, static
#   core_win_nlohmann_json  nlohmann-json's headers
# libyaml and SQLite are cross-built from Debian's source packages by
# scripts/windows-libs.sh into HOARDWRIGHT_WINDOWS_DEPS/<i686|x86_64>; a
# configure runs it, which does nothing when they are built already.
# nlohmann-json is header-only: Debian's nlohmann-json3-dev serves as it is.
include_guard(GLOBAL)

set(HOARDWRIGHT_WINDOWS_DEPS ${CMAKE_BINARY_DIR}/deps CACHE PATH
    "Where scripts/windows-libs.sh installs libyaml and SQLite for Windows, one folder per architecture")
set(HOARDWRIGHT_NLOHMANN_JSON_INCLUDE /usr/include CACHE PATH
    "The folder holding nlohmann/json.hpp (Debian's nlohmann-json3-dev)")

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(windows_deps_arch i686)
else()
    set(windows_deps_arch x86_64)
endif()
set(windows_deps_prefix ${HOARDWRIGHT_WINDOWS_DEPS}/${windows_deps_arch})
set(windows_deps_script ${PROJECT_SOURCE_DIR}/scripts/windows-libs.sh)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${windows_deps_script})
execute_process(COMMAND ${windows_deps_script} ${windows_deps_arch} ${windows_deps_prefix}
                RESULT_VARIABLE windows_deps_result)
if(NOT windows_deps_result EQUAL 0)
    message(FATAL_ERROR "scripts/windows-libs.sh ${windows_deps_arch} ${windows_deps_prefix} failed: "
                        "libyaml and SQLite for Windows are missing")
endif()

add_library(core_win_libyaml STATIC IMPORTED GLOBAL)
set_target_properties(core_win_libyaml PROPERTIES
    IMPORTED_LOCATION ${windows_deps_prefix}/lib/libyaml.a
    INTERFACE_INCLUDE_DIRECTORIES ${windows_deps_prefix}/include
    INTERFACE_COMPILE_DEFINITIONS YAML_DECLARE_STATIC)

add_library(core_win_sqlite STATIC IMPORTED GLOBAL)
set_target_properties(core_win_sqlite PROPERTIES
    IMPORTED_LOCATION ${windows_deps_prefix}/lib/libsqlite3.a
    INTERFACE_INCLUDE_DIRECTORIES ${windows_deps_prefix}/sqlite3)

# Only nlohmann's own folder: the rest of /usr/include is Linux's and must
# never reach a Windows compile.
if(NOT EXISTS ${HOARDWRIGHT_NLOHMANN_JSON_INCLUDE}/nlohmann/json.hpp)
    message(FATAL_ERROR "No nlohmann/json.hpp in ${HOARDWRIGHT_NLOHMANN_JSON_INCLUDE} "
                        "(scripts/deps.sh windows installs nlohmann-json3-dev)")
endif()
set(windows_deps_json ${CMAKE_BINARY_DIR}/nlohmann-json-include)
file(MAKE_DIRECTORY ${windows_deps_json})
file(CREATE_LINK ${HOARDWRIGHT_NLOHMANN_JSON_INCLUDE}/nlohmann ${windows_deps_json}/nlohmann SYMBOLIC)
add_library(core_win_nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(core_win_nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${windows_deps_json})
