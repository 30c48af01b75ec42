#!/bin/sh
# manual_page_test.sh PAGE [PROGRAM]
# The manual page renders with no warning, as lintian and the Windows bundle render it, and
# names every option that PROGRAM's --help lists. Exit status 77 (skipped) without groff.
set -eu
page=$1
program=${2:-}

if command -v man >/dev/null 2>&1 && command -v groff >/dev/null 2>&1; then
  # What lintian runs on a package's pages.
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$page" 2>&1 >/dev/null)
elif command -v groff >/dev/null 2>&1; then
  warnings=$(groff -k -man -Tutf8 -ww -z "$page" 2>&1)
else
  echo "no groff here: the page cannot be rendered"
  exit 77
fi
status=0
if [ -n "$warnings" ]; then
  printf '%s renders with warnings:\n%s\n' "$page" "$warnings"
  status=1
fi

if [ -n "$program" ]; then
  # The page as words: roff's \- is a hyphen, font changes are no characters.
  words=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$page")
  # The options column of --help: "  -h, --help", "  --out <dir>   Folder ..."; a line of a
  # description that wraps onto another option's name ("    --report drift: ...") is no option.
  help=$("$program" --help) || {
    echo "$program --help failed"
    exit 1
  }
  options=$(printf '%s\n' "$help" | grep -E '^ {1,4}-' | sed -E -e 's/^ +//' -e 's/  .*//' \
    -e 's/ <[^>]*>//g' | tr ',' '\n' | tr -d ' ')
  if [ -z "$options" ]; then
    echo "$program --help lists no options"
    exit 1
  fi
  for option in $options; do
    if ! printf '%s\n' "$words" | grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)"; then
      echo "$program --help lists $option, which $page does not name"
      status=1
    fi
  done
fi
exit $status
