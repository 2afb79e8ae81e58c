#!/usr/bin/env bash
# Whether this machine can run 32-bit x86 programs, found by trying a
# 93-byte static 32-bit Linux program that only exits with 0. Some kernels
# cannot execute them ("Exec format error"); Debian's 32-bit Wine (wine32)
# must not be installed there, as it then makes `wine` pick its 32-bit
# loader and breaks 64-bit Wine too.
#   scripts/probe-32bit.sh          exit 0: 32-bit x86 programs run here
#   scripts/probe-32bit.sh --wine   exit 0: and 32-bit Wine is installed
set -uo pipefail

probe=$(mktemp)
trap 'rm -f "$probe"' EXIT
# ELF header, one loadable segment, then: mov eax, 1; xor ebx, ebx; int 0x80.
printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00' >"$probe"
printf '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00' >>"$probe"
printf '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00' >>"$probe"
printf '\x00\x00\x00\x00' >>"$probe"
printf '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08' >>"$probe"
printf '\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00' >>"$probe"
printf '\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' >>"$probe"
chmod +x "$probe"

"$probe" 2>/dev/null || exit 1
if [ "${1:-}" = "--wine" ]; then
    # Debian's wine32 puts its 32-bit loader here (wine64 has wine64 only).
    [ -x /usr/lib/wine/wine ] || exit 1
fi
exit 0
