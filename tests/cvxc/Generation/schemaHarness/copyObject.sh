#!/usr/bin/env bash
# Stands in for vi2obj when runViProgram.sh runs a schema case: the case's object file lies beside
# its listing (CASE.vi -> CASE.obj).
# usage: copyObject.sh CASE.vi OUTPUT.obj
cp "${1%.vi}.obj" "$2"
