#!/usr/bin/env bash
# Which icon a picture of a message box shows, by its colours: "error" for
# the red of an error icon, "warning" for the amber or yellow of a warning
# icon, "none" for neither (a plain box, or zenity's grey bulb). Both the
# desktop's icon theme and Wine draw them so.
#
#   box_icon.sh PICTURE.png
set -uo pipefail
picture=$1
count() { convert "$picture" -fx "$1 ? 1 : 0" -format '%[fx:round(mean*w*h)]' info: 2>/dev/null; }
red=$(count '(r>0.55 && g<0.3 && b<0.3)')
amber=$(count '(r>0.75 && g>0.35 && b<0.3)')
# An icon is a few hundred pixels at least; text and buttons have none of
# these colours.
if [ "${red:-0}" -ge 100 ] && [ "${red:-0}" -gt "${amber:-0}" ]; then
  echo error
elif [ "${amber:-0}" -ge 100 ]; then
  echo warning
else
  echo none
fi
