#!/usr/bin/env bash
# Runs the fault tests with many rounds, each on a private X server in a
# fresh home (tests/support/run-test.sh), and prints their figures:
#   tools/fault-rounds.sh [HELD_ROUNDS] [KILL_ROUNDS]     (default 20 and 100)
# - a replay holding Ctrl, Shift, Alt, "a" and the left button, ended by
#   kill -9 and by the X server closing its connection, and one holding "a"
#   and the button stopped with the stop hotkey, HELD_ROUNDS each: how long
#   until no key or button reads as down;
# - each of the four programs holding input while its X server is killed,
#   HELD_ROUNDS each: how soon it ends (no process of it may remain, and a
#   start on a new server must open its window);
# - the repeat options' save killed at random moments, KILL_ROUNDS times:
#   every option of one save each time, never a mix.
# Build first (tools/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
held=${1:-20}
kills=${2:-100}
run=tests/support/run-test.sh
VELQUIN_ROUNDS=$held bash $run --wm build/tests/e2e_held_input_test | grep -E "round|OK|FAILED"
VELQUIN_ROUNDS=$held bash $run --wm build/tests/e2e_server_loss_test | grep -E "round|OK|FAILED"
VELQUIN_ROUNDS=$kills bash $run --no-x build/tests/unit_recorder_settings_test \
  --gtest_filter='*KilledSaveOfTheOptions*' | grep -E "kills|OK|FAILED"
