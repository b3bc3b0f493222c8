# The layers' rules beside the order. The order is the README's table of
# libraries, from the top (each row's rank is its place there); a library's
# DEPS name only rows above its own. The rules, one line each:
#   "LIBRARY never A B ..."           it depends on none of them, directly or through others
#   "LIBRARY only A B ..."            the only libraries of the tree it depends on
#   "LIBRARY never-includes A B ..."  its own files include no header of them, even where
#                                     it reaches them through others
# A rule of a library the tree does not declare yet, or a name in it that is
# not declared, is skipped until it is. tools/check-layers.sh holds the DEPS and
# the includes to them.
set(GRIMVALE_LAYER_RULES
  "game_map never game net render sound ui ui_input client editors platform_mac app"
  "game never render sound ui ui_input client editors platform_mac app"
  "net_transport never game"
  "render never game client ui editors net"
  "net never render sound ui ui_input"
  "ui never-includes game game_map net client editors"
  "ui_input never-includes game game_map"
  "sound only engine")
