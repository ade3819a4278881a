# The runs that VI programs' comments name, made together: sourced by runViProgram.sh (one program)
# and runSchemaCases.sh (a family's cases). The comments of a program:
#   ; object: OTHER.vi        another program loaded with it (built from the same folder)
#   ; run: NAME:CONV ARG...   a call; the lines that follow give what it must print:
#   ; out: TEXT               one line of standard output (TEXT may be empty)
#   ; err: TEXT               text that standard error must contain
#   ; exit: N                 the exit code (0 when not given)
# (assembly files start their comments with '#'). Every run of every program added is made by one
# `cvxexec --each` under the emulator, each in a copy of the loader as a cvxexec of its own would
# make it; standard output and exit code are compared exactly. Names and texts are taken apart with
# bash's own expansions, so that hundreds of programs start no process beyond their builds.

# What the runs added so far need: the loader's arguments, the call, what it must print, the
# program it belongs to.
run_arguments=() run_calls=() run_outs=() run_errs=() run_exits=() run_owners=()

# vi_add_program VI2OBJ PROGRAM WORK: builds PROGRAM (and the objects it names) into WORK with
# VI2OBJ (an assembly file, NAME.s, with the outside assembler i686-w64-mingw32-as; a VI2OBJ of
# "-" builds nothing: each listing's object lies beside it, NAME.vi -> NAME.obj) and adds its runs.
# Returns 1, with the reason printed, when a build fails; sets program_runs to its number of runs.
vi_add_program() {
  local vi2obj=$1 program=$2 work=$3
  mkdir -p "$work"
  local name=${program##*/} dir=. objects=() directives=() line
  [[ "$program" == */* ]] && dir=${program%/*}
  # The comment lines that matter, in one pass (the listing's other lines are skipped unread).
  while IFS= read -r line; do
    [[ "$line" == "# "* ]] && line="; ${line#\# }"
    directives+=("$line")
  done < <(grep -a -E '^[;#] (object|run|out|err|exit)' "$program")
  local sources=("$program")
  for line in "${directives[@]}"; do
    [[ "$line" == "; object: "* ]] && sources+=("$dir/${line#; object: }")
  done
  local source object
  for source in "${sources[@]}"; do
    object="$work/${source##*/}.obj"
    if [[ "$source" == *.s ]]; then
      i686-w64-mingw32-as "$source" -o "$object" || { echo "the assembler failed on $source"; return 1; }
    elif [ "$vi2obj" = - ]; then
      object=${source%.vi}.obj
      [ -f "$object" ] || { echo "no object beside $source"; return 1; }
    else
      "$vi2obj" "$source" "$object" || { echo "vi2obj failed on $source"; return 1; }
    fi
    objects+=("--object $object")
  done
  program_runs=0
  local index=-1 first text
  for line in "${directives[@]}"; do
    [[ $index -lt 0 && "$line" != "; run: "* ]] && continue # what comes before the first run
    case "$line" in
    "; run: "*)
      index=${#run_calls[@]}
      program_runs=$((program_runs + 1))
      run_calls+=("${line#; run: }")
      run_arguments+=("${objects[*]} --call ${line#; run: }")
      run_outs+=("") run_errs+=("") run_exits+=(0) run_owners+=("$name")
      first=1 ;;
    "; out:"*)
      text=${line#; out:}
      text=${text# }
      if [ $first = 1 ]; then run_outs[index]=$text; first=0; else run_outs[index]+=$'\n'"$text"; fi ;;
    "; err: "*) run_errs[index]=${line#; err: } ;;
    "; exit: "*) run_exits[index]=${line#; exit: } ;;
    esac
  done
}

# vi_keep_share K N: keeps of the runs added so far every N-th from the K-th (K from 1 to N).
vi_keep_share() {
  local k=$1 n=$2 i
  local arguments=() calls=() outs=() errs=() exits=() owners=()
  for i in "${!run_calls[@]}"; do
    ((i % n == k - 1)) || continue
    arguments+=("${run_arguments[i]}") calls+=("${run_calls[i]}") outs+=("${run_outs[i]}")
    errs+=("${run_errs[i]}") exits+=("${run_exits[i]}") owners+=("${run_owners[i]}")
  done
  run_arguments=("${arguments[@]}") run_calls=("${calls[@]}") run_outs=("${outs[@]}")
  run_errs=("${errs[@]}") run_exits=("${exits[@]}") run_owners=("${owners[@]}")
}

# vi_make_runs CVXEXEC EMULATOR WORK: makes every run added, compares each with what it must
# print and prints the runs that differ. Sets failed_runs (their number) and failed_owners (the
# programs they belong to, each once).
vi_make_runs() {
  local cvxexec=$1 emulator=$2 work=$3
  local outputs="$work/runs"
  rm -rf "$outputs" && mkdir -p "$outputs"
  printf '%s\n' "${run_arguments[@]}" > "$work/runs.list"
  local codes=()
  mapfile -t codes < <("$emulator" "$cvxexec" --each "$work/runs.list" "$outputs" </dev/null)
  failed_runs=0 failed_owners=()
  local i actualOut actualErr code
  for i in "${!run_calls[@]}"; do
    code=${codes[i]:-none}
    actualOut= actualErr=
    [ -f "$outputs/$((i + 1)).out" ] && actualOut=$(<"$outputs/$((i + 1)).out")
    [ -f "$outputs/$((i + 1)).err" ] && IFS= read -r -d '' actualErr < "$outputs/$((i + 1)).err"
    actualErr=${actualErr%$'\n'}
    if [ "$actualOut" != "${run_outs[i]}" ] || [ "$code" != "${run_exits[i]}" ] ||
       [[ "$actualErr" != *"${run_errs[i]}"* ]]; then
      failed_runs=$((failed_runs + 1))
      [[ " ${failed_owners[*]} " == *" ${run_owners[i]} "* ]] || failed_owners+=("${run_owners[i]}")
      echo "FAILED: ${run_owners[i]}: --call ${run_calls[i]}"
      echo "  expected exit ${run_exits[i]}, output:"; printf '%s\n' "${run_outs[i]}" | sed 's/^/    /'
      [ -n "${run_errs[i]}" ] && echo "  expected on stderr: ${run_errs[i]}"
      echo "  actual exit $code, output:"; printf '%s\n' "$actualOut" | sed 's/^/    /'
      echo "  stderr:"; printf '%s\n' "$actualErr" | sed 's/^/    /'
    fi
  done
}
