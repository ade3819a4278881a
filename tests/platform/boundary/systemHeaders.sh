#!/bin/bash
# Lists the sources under the folder given (a src/ tree) that include a header of the operating
# system outside its platform/ layer, and fails when there is one. cvxgui/win32/ is left out: it is
# compiled only by the Windows cross compiler, to check our constants against the system's headers.
set -euo pipefail
root=${1:?usage: systemHeaders.sh SOURCE-FOLDER}
system='(unistd|fcntl|pthread|dlfcn|signal|ucontext|dirent|termios|spawn|semaphore|sched|link|poll|pwd|grp|netdb|syslog|windows|io|malloc)\.h|(sys|linux|asm|arpa|netinet)/'
offenders=$(grep -rlE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($system)" "$root" \
              --include='*.cpp' --include='*.h' --include='*.S' --include='*.inc' |
            grep -vE "^$root/+(platform|cvxgui/win32)/" || true)
if [[ -n $offenders ]]; then
  echo "operating-system headers outside $root/platform (put the call behind src/platform):"
  echo "$offenders"
  exit 1
fi
