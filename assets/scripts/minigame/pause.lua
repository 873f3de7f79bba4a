-- The mini-game's pause dialog, opened by Escape in the mini-game: continue (Enter or Escape
-- too), play the mini-game level again, or leave for the main menu.
dofile( 'scripts/minigame/mg_panel.lua' )( 'pause', 'pause_title', {
  { 'continue', 'pause_continue' },
  { 'restart', 'level_restart', 'restart_level' },
  { 'menu', 'level_menu', 'main_menu' },
} )
