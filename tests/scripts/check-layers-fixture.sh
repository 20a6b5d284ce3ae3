#!/bin/sh
# The layer check on its fixture: it must fail, naming exactly the two upward includes (and not the allowed ones).
# Usage: check-layers-fixture.sh CHECK-LAYERS FIXTURE-DIR
out=$("$1" "$2" 2>&1) && { echo "check-layers passed a tree with upward includes"; exit 1; }
echo "$out"
echo "$out" | grep -q 'engine/Upward.h:4 includes "room/Session.h"' || exit 1
echo "$out" | grep -q 'room/Session.h:4 includes "room/ui/Dialog.h"' || exit 1
[ "$(echo "$out" | grep -c 'lies above it')" -eq 2 ] || exit 1
