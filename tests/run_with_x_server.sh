#!/usr/bin/env bash
# Runs a command under a virtual X server of its own, set up the way the test
# suite needs it:   tests/run_with_x_server.sh ctest -j4
#
# The server runs with -noreset. Without it, an X server resets whenever its
# last client leaves and drops every connection that arrives while it
# regenerates. Test programs come and go by the hundred, so the server is
# often without clients for an instant, and the next program's connection was
# refused (SDL: "x11 not available").
# Xvfb's own messages go to the file named by SL_XVFB_LOG, when set.
set -euo pipefail
exec xvfb-run --auto-servernum --error-file="${SL_XVFB_LOG:-/dev/null}" \
    --server-args="-screen 0 1280x1024x24 -noreset" "$@"
