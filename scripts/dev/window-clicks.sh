# shellcheck shell=bash
# Sourced: drives the tool's window by clicks at the form's fixed places, in the form's own
# coordinates (578 x 383). Set $window (the X window) first; where the frame is drawn inside the
# X window, also $form_left and $form_top, the form's place in it.

# A click at X, Y of the form.
# shellcheck disable=SC2154  # $window is the caller's
form_click() {
  xdotool mousemove --window "$window" $(($1 + ${form_left:-0})) $(($2 + ${form_top:-0})) click 1
}

# Lists the ports, searches them and confirms the message box that ends the search. Waits for
# the box up to $1 half seconds; fails when it does not come.
search_through_window() {
  form_click 76 364   # Button1: list the ports
  sleep 1
  form_click 256 364  # Button2: search them
  local box='' _
  for _ in $(seq "$1"); do
    box=$(xdotool search --onlyvisible --name '^speedconf$' 2>/dev/null | head -n1 || true)
    [ -n "$box" ] && break
    sleep 0.5
  done
  [ -n "$box" ] || return 1
  xdotool windowfocus --sync "$box" key Return
}

# Puts the focus in Edit1, the port of the register found last.
click_port_field() { form_click 524 24; }
