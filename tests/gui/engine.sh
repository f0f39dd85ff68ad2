#!/bin/sh
# Starts the engine for xboard or polyglot and appends its exit status to engine-exit.txt
# in the working folder, so that a crash can be told apart from a slow move: a GUI that
# loses its engine in the middle of a search only sees a clock running down.
# usage: engine.sh ENGINE [ARGUMENTS...]
trap '' INT  # xboard interrupts its engine with SIGINT; neither may die of it
# xboard also sends SIGTERM right after "quit"; this shell still waits for the engine.
trap : TERM
"$@"
echo "$?" >>engine-exit.txt
