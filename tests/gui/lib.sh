# Shared parts of the real-client game scripts (sourced by run_all.sh and soak.sh): the check
# for the tools they need, the virtual X display, and the clean-up of every process group
# they started. The caller sets `work` (its working folder) and `status` (0 once it passed:
# the folder is then removed, unless `keep_work` is set; otherwise it is kept for a look), and
# adds each background job started under `timeout` to `groups`.
# shellcheck shell=bash disable=SC2154  # work and status belong to the caller

groups=()  # process groups started by the caller: timeout puts each job into a group of its own

# gui_need_tools TOOL...: exits with status 2 when one of them is missing.
gui_need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool not found" >&2; exit 2; }
  done
}

gui_cleanup() {
  local group
  for group in "${groups[@]}"; do kill -TERM -- "-$group" 2>/dev/null; done
  for _ in $(seq 20); do
    local alive=0
    for group in "${groups[@]}"; do kill -0 -- "-$group" 2>/dev/null && alive=1; done
    ((alive)) || break
    sleep 0.1
  done
  for group in "${groups[@]}"; do kill -KILL -- "-$group" 2>/dev/null; done
  if ((status == 0)) && [[ -z ${keep_work:-} ]]; then
    rm -rf "$work"
  else
    echo "logs kept in $work" >&2
  fi
}

gui_displays=0  # displays started so far

# gui_start_display SECONDS: starts Xvfb for that long and sets `display` to its number
# (Xvfb picks a free one and writes it to descriptor 5); exits when it does not come up.
# Each display has files of its own: with one file for all, a second display could read the
# first one's number, just before its own Xvfb emptied the file.
gui_start_display() {
  local number="$work/display.$gui_displays" log="$work/xvfb.$gui_displays.log"
  gui_displays=$((gui_displays + 1))
  timeout -k 5 "$1" Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp \
    5>"$number" >"$log" 2>&1 &
  groups+=($!)
  for _ in $(seq 100); do
    [[ -s "$number" ]] && break
    sleep 0.1
  done
  display=$(tr -d '[:space:]' <"$number" 2>/dev/null)
  [[ -n "$display" ]] || { echo "FAIL: Xvfb did not start" >&2; cat "$log" >&2; exit 1; }
}
