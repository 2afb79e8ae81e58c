#!/usr/bin/env bash
# shellcheck disable=SC2317,SC2016  # the modes are called by name; backticks are Markdown
# The licence notices name exactly what each program carries or loads, so a
# library that comes in (or goes) cannot go unnoticed.
#   notices_test.sh linux BUILD_DIR PROGRAM COPYRIGHT
#     what the Linux program loads (its NEEDED entries), the archives on its
#     link line that are not ours, and the headers of other projects its own
#     objects were compiled from (header-only libraries), against the
#     libraries packaging/copyright names;
#   notices_test.sh windows PROGRAM_EXE LINKER_MAP NOTICE WINDOWS_DOC
#     the Windows program as built (its tree writes the linker map beside
#     it): the runtime parts the map shows linked against the parts the
#     zip's licence notice names; also the DLLs, the number of imported
#     functions and the size that docs/windows.md states.
set -euo pipefail

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# Compares the parts found with the parts a notice names: each part is
# "name|text the notice carries for it".
compare() {  # notice found-parts... -- known-parts...
    local notice=$1
    shift
    local found=() known=() seen_sep=0
    for a in "$@"; do
        if [ "$a" = -- ]; then seen_sep=1; continue; fi
        if [ "$seen_sep" = 0 ]; then found+=("$a"); else known+=("$a"); fi
    done
    for part in "${known[@]}"; do
        local name=${part%%|*} text=${part#*|}
        local linked=no named=no
        for f in "${found[@]}"; do [ "$f" = "$name" ] && linked=yes; done
        # Words, whatever the line breaks between them.
        tr -s ' \n\r\t' ' ' <"$notice" | grep -qF -- "$text" && named=yes
        if [ "$linked" = yes ] && [ "$named" = no ]; then
            fail "$name is in the program, but $notice does not name it (\"$text\")"
        elif [ "$linked" = no ] && [ "$named" = yes ]; then
            fail "$notice names $name (\"$text\"), which the program does not carry"
        else
            echo "$name: in the program $linked, in the notice $named"
        fi
    done
}

linux() {
    local build=$1 program=$2 copyright=$3
    local found=()
    add() { local p; for p in "${found[@]}"; do [ "$p" = "$1" ] && return 0; done; found+=("$1"); }

    # Shared libraries the program loads. The C and C++ runtimes are the
    # system's own, which Debian lists as the package's dependencies.
    while read -r lib; do
        case $lib in
        libc.so.* | libm.so.* | libgcc_s.so.* | libstdc++.so.* | ld-linux*) ;;
        libQt6*) add qt ;;
        libyaml-0.so*) add libyaml ;;
        libsqlite3.so*) add sqlite ;;
        *) fail "the program loads $lib: add its notice to $copyright and its name here" ;;
        esac
    done < <(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')

    [ -f "$build/build.ninja" ] || { echo "SKIP: the link line and headers are read from a Ninja build"; exit 77; }
    # Archives linked in that are not built here.
    while read -r archive; do
        case $archive in
        /*) ;;
        *) continue ;;  # relative: one of ours, in the build folder
        esac
        case $(basename "$archive") in
        libyaml.a) add libyaml ;;
        libsqlite3.a) add sqlite ;;
        *) fail "the program links $archive: add its notice to $copyright and its name here" ;;
        esac
    done < <(ninja -C "$build" -t commands "$(basename "$program")" | tail -n 1 | tr ' ' '\n' | grep '\.a$' | sort -u)

    # Headers of other projects compiled into the program's own objects
    # (src/...): header-only libraries leave no other trace.
    local headers top=()
    headers=$(ninja -C "$build" -t deps | awk '/^[^ \t]/ { ours = ($1 ~ /^src\//) } ours && /^[ \t]+\/usr\// { print $1 }' | sort -u)
    while read -r header; do
        [ -n "$header" ] || continue
        case $header in
        */nlohmann/*) add nlohmann-json ;;
        /usr/include/yaml.h) add libyaml ;;
        /usr/include/sqlite3*.h) add sqlite ;;
        */qt6/*) add qt ;;
        /usr/include/c++/* | /usr/lib/gcc/* | /usr/include/*-linux-gnu/* | /usr/include/linux/* | \
            /usr/include/asm-generic/*) ;;
        /usr/include/*/*) fail "the program is compiled from $header: add its project's notice to $copyright and its name here" ;;
        /usr/include/*) top+=("$header") ;;
        esac
    done <<<"$headers"
    # Headers at the top of /usr/include: the C library's, unless a package
    # says otherwise (one dpkg call for them all).
    if [ ${#top[@]} -gt 0 ] && command -v dpkg >/dev/null; then
        while IFS=: read -r owner header; do
            case $owner in
            libc6-dev | linux-libc-dev | libc6-dev:* | linux-libc-dev:*) ;;
            *) fail "the program is compiled from${header} ($owner): add its notice to $copyright and its name here" ;;
            esac
        done < <(dpkg -S "${top[@]}" 2>/dev/null)
    fi

    compare "$copyright" "${found[@]}" -- "qt|Qt 6" "libyaml|libyaml" "nlohmann-json|nlohmann-json" "sqlite|SQLite"
}

windows() {
    local exe=$1 map=$2 notice=$3 doc=$4
    [ -s "$map" ] || { fail "no linker map at $map"; exit 1; }

    # Every archive member and object the linker took, by where it came from.
    local found=()
    add() { local p; for p in "${found[@]}"; do [ "$p" = "$1" ] && return 0; done; found+=("$1"); }
    local members
    members=$(awk '/^Archive member included/ { on = 1; next }
                   /^(Discarded input sections|Allocating common symbols|Memory Configuration)/ { on = 0 }
                   on && /^[^ ]/ { print $1 }' "$map" | sort -u)
    [ -n "$members" ] || fail "no archive members read from $map"
    while read -r entry; do
        local archive=${entry%%(*} member=${entry#*(}
        member=${member%)}
        case $archive in
        /*) ;;
        # Others' code cross-built into the build folder (scripts/windows-libs.sh).
        deps/*/lib/*.a | */deps/*/lib/*.a) ;;
        *) continue ;;  # ours
        esac
        case $(basename "$archive") in
        libstdc++.a | libgcc.a | libgcc_eh.a | libsupc++.a) add gcc ;;
        libmingw32.a) add mingw-crt ;;
        libwinpthread.a) add winpthreads ;;
        libmingwex.a | libmsvcrt.a | libmoldname.a)
            case $member in
            # Import stubs of Windows' own msvcrt.dll.
            libmsvcrt_def*) ;;
            # gdtoa (number conversions) and the printf engine built on it.
            *-dmisc.o | *-dtoa.o | *-g__fmt.o | *-g_dfmt.o | *-g_ffmt.o | *-g_xfmt.o | *-gdtoa.o | *-gethex.o | \
                *-gmisc.o | *-hd_init.o | *-hexnan.o | *-misc.o | *-qnan.o | *-smisc.o | *-strtodg.o | \
                *-strtodnrp.o | *-strtof.o | *-strtopx.o | *-sum.o | *-ulp.o | *-mingw_pformat.o | *-mingw_pformatw.o)
                add mingw-lucent ;;
            *) add mingw-zpl ;;
            esac
            ;;
        # GUIDs of Windows' interfaces, compiled from the runtime's sources.
        libuuid.a) add mingw-zpl ;;
        # The launchers' records' readers (scripts/windows-libs.sh).
        libyaml.a) add libyaml ;;
        libsqlite3.a) add sqlite ;;
        # Import libraries of Windows' own DLLs.
        lib*32.a | libshlwapi.a | libversion.a | libntdll.a | libuxtheme.a | libpropsys.a) ;;
        *) fail "the Windows program links $entry: add its notice to $notice and its name here" ;;
        esac
    done <<<"$members"
    # The start-up objects named on the link line itself.
    grep -q '^LOAD .*/crt2u\?\.o' "$map" && add mingw-crt
    grep -q '^LOAD .*/crtbegin\.o' "$map" && add gcc
    # A header-only library leaves its functions' names among the sections
    # the linker kept (after the map's list of discarded ones).
    awk '/^Linker script and memory map/ { on = 1 } on && /nlohmann/ { found = 1; exit } END { exit !found }' "$map" &&
        add nlohmann-json

    compare "$notice" "${found[@]}" -- \
        "gcc|GCC Runtime Library Exception" \
        "mingw-crt|placed in the public domain" \
        "mingw-zpl|Zope Public License" \
        "mingw-lucent|Lucent Technologies" \
        "winpthreads|winpthreads" \
        "libyaml|libyaml (the launchers' YAML files)" \
        "nlohmann-json|nlohmann-json, JSON for Modern C++" \
        "sqlite|SQLite (Lutris' game database)"

    # What docs/windows.md says of the file: its DLLs, its number of imported
    # functions and its size in KiB (within a twentieth: it moves with
    # every change).
    local objdump=i686-w64-mingw32-objdump imports dlls count kib
    imports=$("$objdump" -p "$exe" | awk '/DLL Name:/ { dll = tolower($3); sub(/\.dll$/, "", dll); next }
        dll != "" && /^\t[0-9a-f]+\t +[0-9]+ +[^ ]/ { print dll "!" $3 }' | sort -u)
    dlls=$(echo "$imports" | cut -d! -f1 | sort -u | tr '\n' ' ')
    count=$(echo "$imports" | wc -l)
    kib=$(( ($(stat -c %s "$exe") + 512) / 1024 ))
    local sentence
    sentence=$(tr '\n' ' ' <"$doc" | grep -o 'It imports only[^.]*' | head -n 1)
    [ -n "$sentence" ] || fail "$doc has no sentence \"It imports only ...\""
    local stated
    stated=$(echo "$sentence" | grep -o '`[a-z0-9]*`' | tr -d '`' | sort -u | tr '\n' ' ')
    [ "$stated" = "$dlls" ] || fail "$doc says it imports from $stated; the program imports from $dlls"
    echo "$sentence" | grep -q "($count functions" || fail "$doc does not say \"($count functions\": $sentence"
    local said
    said=$(tr '\n' ' ' <"$doc" | grep -o 'about [0-9]* KiB' | head -n 1 | tr -dc 0-9)
    if [ -z "$said" ]; then
        fail "$doc gives no size as \"about N KiB\""
    elif [ $((said * 20)) -lt $((kib * 19)) ] || [ $((said * 20)) -gt $((kib * 21)) ]; then
        fail "$doc says about $said KiB; the program is $kib KiB"
    fi
    echo "hoardwright.exe: $kib KiB, $count functions from $dlls"
}

mode=$1
shift
"$mode" "$@"
[ "$failed" = 0 ] && echo "notices: passed"
exit "$failed"
