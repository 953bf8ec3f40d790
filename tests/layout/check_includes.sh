#!/usr/bin/env bash
# Fails when a kiosk source includes a runtime-internal header.
set -u
top=$1
hits=$(grep -rnE '#include +"(cef/)?runtime/' "$top/src" "$top/build_settings" 2>/dev/null)
if [ -n "$hits" ]; then
  echo "kiosk sources include runtime-internal headers:"
  echo "$hits"
  exit 1
fi
exit 0
