# The same sources give the same bytes, whichever folder they are built in
# and whenever: a release is checked by building it twice and comparing.
# Included before any target, for the Linux and the Windows builds alike.
# The compiler and linker flags come with HOARDWRIGHT_REPRODUCIBLE, which
# scripts/release.sh turns on; a distribution's build keeps its own (Debian's
# dpkg-buildflags, for one, brings its own -ffile-prefix-map).

if(HOARDWRIGHT_REPRODUCIBLE)
    # Objects and debug data name files relative to the tree, not the folder
    # the tree was unpacked in (__FILE__, DWARF file names and compile
    # folder). GCC tries the last map first, so the build folder, which
    # usually lies inside the source tree, comes second.
    add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
                        "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")

    if(MINGW)
        # The PE header's time stamp would otherwise be the link time.
        add_link_options(-Wl,--no-insert-timestamp)
    endif()
endif()

# Folders the install step creates would otherwise take the umask of
# whoever runs it, and the Debian package would carry them so.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
