#!/bin/sh
# Stands in for a game the launcher starts: it says how it was started, on the standard error it shares
# with the launcher.
echo "started: $(basename "$0") $*" >&2
