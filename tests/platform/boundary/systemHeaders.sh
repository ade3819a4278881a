#!/bin/bash
# Lists the sources under the folder given (a src/ tree) that reach the operating system outside
# its platform/ layer, and fails when there is one: a source that includes a header of the system,
# or that calls one of the system's services which the C library's own headers declare too (the
# environment, signals, the local time zone, processes). cvxgui/win32/ is left out: it is compiled
# only by the Windows cross compiler, to check our constants against the system's headers.
set -euo pipefail
root=${1:?usage: systemHeaders.sh SOURCE-FOLDER}
headers='(unistd|fcntl|pthread|dlfcn|signal|ucontext|dirent|termios|spawn|semaphore|sched|link|poll|pwd|grp|netdb|syslog|windows|io|malloc)\.h|(sys|linux|asm|arpa|netinet)/'
services='getenv|secure_getenv|setenv|unsetenv|putenv|sigaction|localtime|localtime_r|gmtime_r|strerror_r|fileno|fdopen|popen|mkstemp|realpath'
# Names too common to be told apart from our own functions unless qualified.
qualifiedServices='raise|signal|system'
# The sources under the root that match the pattern, outside the folders left out, as "path: what".
offences() { # <pattern> <what>
  { grep -rlE "$1" "$root" --include='*.cpp' --include='*.h' --include='*.c' --include='*.S' --include='*.inc' || true; } |
    { grep -vE "^$root/+(platform|cvxgui/win32)/" || true; } | sed -E "s|^$root/*||; s|\$|: $2|"
}
found=$( { offences "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($headers)" "includes a header of the system"
           offences "(^|[^_[:alnum:]:.>])((::|std::)?($services)|(::|std::)($qualifiedServices))[[:space:]]*\\(" "calls the system"; } | sort)
if [[ -n $found ]]; then
  echo "the operating system reached outside $root/platform (put the call behind src/platform):"
  echo "$found"
  exit 1
fi
