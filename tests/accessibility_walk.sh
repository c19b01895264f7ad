#!/bin/bash
# Walks the real program's windows as a screen reader does (accessibility_walk.py).
here=$(dirname "$(readlink -f "$0")")
exec bash "$here/support/atspi_session.sh" "${1:?usage: accessibility_walk.sh PROGRAM}" "$here/accessibility_walk.py"
