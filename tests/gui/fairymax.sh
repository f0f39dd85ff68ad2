#!/bin/sh
# Debian's fairymax as the opponent in xboard matches. It crashes now and then on a command
# it does not know, and xboard sends two of those to every engine of a match ("computer" at
# the start of a game, "result" at its end), so they are dropped on the way in. xboard
# interrupts its engines with SIGINT; this wrapper must not die of it.
trap '' INT
sed -u -e '/^computer$/d' -e '/^result /d' | exec fairymax "$@"
