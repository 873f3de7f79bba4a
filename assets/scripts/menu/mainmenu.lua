-- The main menu over its sea (the window draws the sea, the ships and the gulls): the welcome
-- of the current player, the highest level reached, and buttons to play (the meta map, loaded
-- behind the loading screen), to change the player, for the options, the credits and the trophy
-- room, and to quit. Swapped in by the loader; it allows the pause dialog on a focus change.
-- Without any player it asks for the first one's name at once (scripted runs that test
-- something else leave that out with gAskFirstPlayer = false).

local kButtons = { 'play', 'changeplayer', 'options', 'credits', 'trophies', 'quit' }

-- "welcome" and "changeplayer" are hidden by the window while nobody plays; "newplayer" takes
-- the place of the change of player then, so a first dialog cancelled is not the last chance.
local function ShowPlayer()
  local players = GetNumUsers() > 0
  SetWindowVisible( 'welcome', players )
  SetWindowVisible( 'changeplayer', players )
  SetWindowVisible( 'newplayer', not players )
  SetWelcomeName()
  SetLabel( 'maxlevel', GetStringXML( 'menu_maxlevel', GetMaxLevelNumStr() ) )
end

local function AskNewPlayer()
  local chosen = DoModal( 'scripts/menu/newplayer.lua' )
  if type( chosen ) == 'table' then CreateNewUser( chosen.name ) end
end

local kCommands = {
  play = function() SetGamePart( 4 ); SwapToModal( 'scripts/loader.lua' ) end,
  changeplayer = function()
    DoModal( 'scripts/menu/chooseplayer.lua' )
    -- The last player deleted: the menu would offer no way back to the choice.
    if GetNumUsers() == 0 then AskNewPlayer() end
    ShowPlayer()
  end,
  options = function() DoModal( 'scripts/menu/options.lua' ) end,
  credits = function() DoModal( 'scripts/menu/credits.lua' ) end,
  trophies = function() DoModal( 'scripts/menu/trophies.lua' ) end,
  quit = function() PostMessage( CreateNamedMessage( kQuitNow, 'quit' ) ) end,
  newplayer = function()
    AskNewPlayer()
    ShowPlayer()
  end,
}

local menu = {
  name = 'mainmenu',
  x = 0, y = 0, w = 1024, h = 768,
  SetStyle( TitleStyle ),
  Text { name = 'title', x = kCenter, y = 40, w = 600, h = 80 },
  SetStyle( MenuTextStyle ),
  Text { name = 'welcome', x = kCenter, y = 120, w = 600, h = 40 },
  Text { name = 'maxlevel', x = kCenter, y = 712, w = 400, h = 40 },
  SetStyle( MenuButtonStyle ),
}
for i, name in ipairs( kButtons ) do
  table.insert( menu, LabelledButton( name,
    { x = kCenter, y = 250 + ( i - 1 ) * 76, command = kCommands[name] } ) )
end
-- In the change of player's place, shown only while nobody plays.
table.insert( menu, LabelledButton( 'newplayer', { x = kCenter, y = 250 + 76, command = kCommands.newplayer } ) )
MakeDialog { MainMenu( menu ) }

SetLabel( 'title', GetStringXML( 'menu_title' ) )
for _, name in ipairs( kButtons ) do
  SetLabel( name, GetStringXML( 'menu_' .. name ) )
end
SetLabel( 'newplayer', GetStringXML( 'menu_newplayer' ) )
SetWindowVisible( 'newplayer', GetNumUsers() == 0 )
SetLabel( 'maxlevel', GetStringXML( 'menu_maxlevel', GetMaxLevelNumStr() ) )
SetCanShowPanelPause( true )
-- The window takes the keys (the reload key in cheat mode).
SetFocus( 'mainmenu' )

if GetNumUsers() == 0 and gAskFirstPlayer ~= false then
  -- The swap sizes the screen once this file is read: sized now, the menu shows under the dialog
  -- instead of the black of an empty screen.
  DoFitToChildren()
  AskNewPlayer()
  ShowPlayer()
end
