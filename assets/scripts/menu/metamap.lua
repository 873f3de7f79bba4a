-- The meta map, the road into a level: the window shows one world at a time and makes its level
-- buttons and photos itself, at the places this description gives, in the looks and fonts of
-- the globals below. Here: the world's name, the progress, the chosen level, the arrows between
-- the worlds, Start, the way back to the main menu and the game mode's button (the window shows
-- the one that offers the other mode, a click switches to it) with a line above it on what the
-- casual mode changes (the window shows the line that goes with the button shown).

-- The level buttons' style, their four looks (off, on, and both under the pointer) by the
-- level's state, and their label fonts.
MetaMapLevelButtonStyle = { parent = TextStyle, flags = 5, w = 64, h = 64, sound = 'audio/sfx/buttonclick' }

MetaMapLevelButtonGraphics = {
  'metamap/level_off', 'metamap/level_on', 'metamap/level_off_over', 'metamap/level_on_over' }
MetaMapLevelTasksButtonGraphics = {
  'metamap/level_tasks_off', 'metamap/level_tasks_on', 'metamap/level_tasks_off_over', 'metamap/level_tasks_on_over' }
MetaMapLevelExpertButtonGraphics = {
  'metamap/level_expert_off', 'metamap/level_expert_on', 'metamap/level_expert_off_over',
  'metamap/level_expert_on_over' }
MetaMapLevelExpertTasksButtonGraphics = {
  'metamap/level_expert_tasks_off', 'metamap/level_expert_tasks_on', 'metamap/level_expert_tasks_off_over',
  'metamap/level_expert_tasks_on_over' }

-- Each readable on its looks' pills (white on the expert ones); a locked level's pale, on its
-- pill that the map greys.
MetaMapLevelNormalFont = { kBoldFont, 24, { 0.20, 0.12, 0.05, 1 } }
MetaMapLevelExpertFont = { kBoldFont, 24, { 1, 1, 1, 1 } }
MetaMapLevelButtonFont = { kBoldFont, 24, { 0.12, 0.20, 0.35, 1 } }
MetaMapLevelDisabledFont = { kBoldFont, 24, { 0.9, 0.9, 0.86, 1 } }

-- Every world the same winding road: four rows of five, left to right, then back.
local function LevelPlace( level )
  local column = ( level - 1 ) % 5
  local row = ( level - 1 - column ) / 5
  if row % 2 == 1 then column = 4 - column end
  return 180 + column * 150, 140 + row * 96
end

local map = {
  name = 'metamap',
  x = 0, y = 0, w = 1024, h = 768,
  Bitmap { name = 'background', x = 0, y = 0, w = 1024, h = 768 },
  SetStyle( TitleStyle ),
  Text { name = 'location_name_shadow', x = 215, y = 23, w = 600, h = 60,
         font = { kTitleFont, 48, { 0.10, 0.10, 0.15, 1 } } },
  Text { name = 'location_name', x = kCenter, y = 20, w = 600, h = 60 },
  SetStyle( MenuTextStyle ),
  Text { name = 'progress', x = 24, y = 30, w = 160, h = 40 },
  Text { name = 'levelnumber', x = kCenter, y = 640, w = 300, h = 40 },
  SetStyle( MenuButtonStyle ),
  Button { name = 'btn_previous_location', x = 20, y = 320, w = 56, h = 56,
           graphics = ButtonGraphics( 'map_previous' ), command = function() SelectPreviousWorld() end },
  Button { name = 'btn_next_location', x = 948, y = 320, w = 56, h = 56,
           graphics = ButtonGraphics( 'map_next' ), command = function() SelectNextWorld() end },
  LabelledButton( 'btn_menu', { x = 24, y = 692, look = 'menu',
    command = function() SetGamePart( 1 ); SwapToModal( 'scripts/loader.lua' ) end } ),
  LabelledButton( 'btn_start', { x = kCenter, y = 692, look = 'start', default = true,
    command = function() ButtonStartClick() end } ),
  LabelledButton( 'btn_casual_mode', { x = 800, y = 692, look = 'casual_mode',
    command = function() SetGameMode( 1 ) end } ),
  LabelledButton( 'btn_expert_mode', { x = 800, y = 692, look = 'expert_mode',
    command = function() SetGameMode( 0 ) end } ),
  Text { name = 'casual_mode_about', x = 776, y = 632, w = 240, h = 56,
         font = { kBodyFont, 16, { 1, 1, 1, 1 } }, flags = kHAlignCenter + kVAlignBottom },
  Text { name = 'expert_mode_about', x = 776, y = 632, w = 240, h = 56,
         font = { kBodyFont, 16, { 1, 1, 1, 1 } }, flags = kHAlignCenter + kVAlignBottom },
}
for world = 1, 3 do
  for level = 1, 20 do
    local x, y = LevelPlace( level )
    map[string.format( 'w%d_lvl_%02d_x', world, level )] = x
    map[string.format( 'w%d_lvl_%02d_y', world, level )] = y
  end
  -- The photos along the foot of the map; each world's own layers, so none is left out.
  for photo = 1, 5 do
    map[string.format( 'w%d_photo_%02d_x', world, photo )] = 92 + ( photo - 1 ) * 175
    map[string.format( 'w%d_photo_%02d_y', world, photo )] = 530
    map[string.format( 'w%d_photo_%02d_layer', world, photo )] = world * 10 + photo
  end
end
-- The window makes its level buttons with their number as the label ('#' and the level) in the
-- font of the level's state; a button shows its label in a child text named 'label', which each
-- level button gets here while the map is made.
local function NumberedLevelButton( typename, t )
  if typename == 'Button' and type( t.name ) == 'string' and string.find( t.name, '^lvl_btn_%d+$' ) then
    table.insert( t, Text { name = 'label', x = 0, y = 0, w = 64, h = 64, label = t.label, font = t.font } )
  end
end
local creating = Creating
Creating = NumberedLevelButton
MakeDialog { MetaMap( map ) }
Creating = creating

SetLabel( 'btn_menu', GetStringXML( 'level_menu' ) )
SetLabel( 'btn_start', GetStringXML( 'metamap_start' ) )
SetLabel( 'btn_casual_mode', GetStringXML( 'metamap_casual' ) )
SetLabel( 'btn_expert_mode', GetStringXML( 'metamap_expert' ) )
SetLabel( 'casual_mode_about', GetStringXML( 'metamap_casual_about' ) )
SetLabel( 'expert_mode_about', GetStringXML( 'metamap_expert_about' ) )
