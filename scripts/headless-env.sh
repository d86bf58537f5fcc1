# Sourced by scripts/test and scripts/test-release: a fresh per-user folder
# (removed on exit) so no run sees another's saves, no display, OpenAL's
# silent output, one rasterizer thread, and undefined behaviour fatal with
# its stack.
user_data="$(mktemp -d)"
trap 'rm -rf "$user_data"' EXIT
export XDG_DATA_HOME="$user_data"
export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
export ALSOFT_DRIVERS=null
# The software rasterizer draws in the test's own thread: ctest already runs
# one test per core, and a thread per core in each of them only queues.
export LP_NUM_THREADS=0
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
