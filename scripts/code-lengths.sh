#!/bin/sh
# The lengths of the classes and functions of the product's code, in lines from the opening line
# to the closing brace, as universal-ctags finds them, the longest first, with those past the
# limits marked. The limits are the ones the code is kept to: a class in dsp/ or processor/ of at
# most 90 lines, a function anywhere of at most 80.
#
#   scripts/code-lengths.sh [--over] [--top N] [FOLDER...]
#
# --over lists only what passes a limit, and the status is then 1 when anything does. The folders
# are dsp/ processor/ editor/ ui/ presets/ unless others are given.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
classLimit=90
functionLimit=80
overOnly=false
top=0
while [ $# -gt 0 ]; do
    case $1 in
        --over) overOnly=true; shift ;;
        --top) top=$2; shift 2 ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || set -- dsp processor editor ui presets

command -v ctags >/dev/null || { echo "code-lengths: needs universal-ctags (scripts/setup.sh installs it)" >&2; exit 2; }

cd "$here"
tab=$(printf '\t')
# One line per class, struct, union and function definition: kind, first and last line, scope,
# name, file; then its length and whether it passes its limit.
table=$(ctags -R --languages=C++ --langmap=C++:+.h --kinds-C++=cfsu -x \
    --_xformat="%{kind}$tab%{line}$tab%{end}$tab%{scope}$tab%{name}$tab%{input}" "$@" |
    awk -F "$tab" -v classLimit=$classLimit -v functionLimit=$functionLimit '
        $3 !~ /^[0-9]+$/ { next }
        {
            kind = $1 == "function" ? "function" : "class"
            scope = $4
            gsub (/(^|::)__anon[a-zA-Z0-9]*/, "", scope)
            sub (/^::/, "", scope)
            if (scope != "") scope = scope "::"
            folder = $6; sub (/\/.*/, "", folder)
            lines = $3 - $2 + 1
            limit = kind == "function" ? functionLimit : (folder == "dsp" || folder == "processor" ? classLimit : 0)
            over = limit > 0 && lines > limit
            printf "%5d  %-8s %s%s  %s:%d%s\n", lines, kind, scope, $5, $6, $2, (over ? "  OVER " limit : "")
        }' | sort -k1,1nr -k3)

if [ "$overOnly" = true ]; then
    over=$(printf '%s\n' "$table" | grep ' OVER ' || true)
    [ -z "$over" ] && { echo "code-lengths: nothing over the limits in $*"; exit 0; }
    printf '%s\n' "$over"
    exit 1
fi
if [ "$top" -gt 0 ]; then printf '%s\n' "$table" | head -n "$top"; else printf '%s\n' "$table"; fi
