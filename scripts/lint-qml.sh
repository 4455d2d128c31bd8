#!/usr/bin/env bash
# Runs qmllint over every QML module of ours (the all_qmllint target that
# qt_add_qml_module gives a build tree): scripts/lint-qml.sh BUILD_DIR.
# Fails on any qmllint warning. Qt 6.4's qmllint has no --max-warnings: it
# exits non-zero when a message of level "warning" comes up, and prints each
# as "Warning: FILE:LINE:COLUMN: TEXT" followed by the source line.
# It needs the qmltypes of qml6-module-qtqml and qml6-module-qtqml-models.
set -euo pipefail
dir=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT

rc=0
# -k 0: every module is checked even when an earlier one has warnings.
cmake --build "$dir" --target all_qmllint -- -k 0 >"$log" 2>&1 || rc=$?

awk -v rc="$rc" '
  function judge(message, source) {
    print message
    if (source != "")
      print source
    ++blocking
  }
  {
    if (pending != "") {
      judge(pending, $0 ~ /^(Warning|Error|Info):/ ? "" : $0)
      pending = ""
    }
    if ($0 ~ /^(Warning|Error):/)
      pending = $0
    else if ($0 ~ /^FAILED: /) {
      if ($0 ~ /_qmllint /)
        linted = 1
      else {
        print
        ++blocking
      }
    }
  }
  END {
    if (pending != "")
      judge(pending, "")
    # A failure without a single qmllint warning to show for it is one too.
    if (rc != 0 && !linted && !blocking) {
      print "all_qmllint failed"
      ++blocking
    }
    exit blocking > 0
  }' "$log" || { echo "qmllint: see above; the whole output follows" >&2; cat "$log" >&2; exit 1; }
