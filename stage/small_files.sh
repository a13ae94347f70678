#!/bin/bash
# Runs a program whose files may grow to no more than the given number of 1 KiB blocks: a write past that
# fails as it would on a full disk (the signal the system would send for it is ignored).
blocks=$1
shift
ulimit -f "$blocks"
trap '' XFSZ
exec "$@"
