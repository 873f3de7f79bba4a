-- The sample main menu: how many players there are and the current one's highest level, and
-- buttons to play (the current level, loaded behind the loading screen), for a new player (named
-- in the new-player dialog), the next player, sound on or off, full screen and quitting. It
-- allows the pause dialog on a focus change. Read by DoModal from the main-loop script;
-- the buttons act through the player settings' Lua functions.

local kButtons = { 'play', 'newplayer', 'nextplayer', 'mute', 'fullscreen', 'quit' }

local function ShowPlayers()
SetCanShowPanelPause( true )
  SetLabel( 'players', GetStringXML( 'menu_players', GetNumUsers() ) )
  SetLabel( 'maxlevel', GetStringXML( 'menu_maxlevel', GetMaxLevelNumStr() ) )
end

gMenuPlayer = gMenuPlayer or 0

local kCommands = {
  play = function() SetGamePart( 2 ); SwapToModal( 'scripts/loader.lua' ) end,
  newplayer = function()
    local chosen = DoModal( 'scripts/menu/newplayer.lua' )
    if type( chosen ) ~= 'table' then return end
    CreateNewUser( chosen.name )
    gMenuPlayer = GetNumUsers() - 1
    ShowPlayers()
SetCanShowPanelPause( true )
  end,
  nextplayer = function()
    local count = GetNumUsers()
    if count == 0 then return end
    gMenuPlayer = ( gMenuPlayer + 1 ) % count
    SetCurrentUser( gMenuPlayer )
    ShowPlayers()
SetCanShowPanelPause( true )
  end,
  mute = function() ToggleSoundMute() end,
  fullscreen = function() ToggleFullScreen() end,
  quit = function() PostMessage( CreateNamedMessage( kQuitNow, 'quit' ) ) end,
}

local function MenuButton( name, y )
  return Button {
    name = name,
    x = kCenter,
    y = y,
    graphics = ButtonGraphics( name ),
    command = kCommands[name],
    Text { name = 'label', x = 0, y = 0, w = 200, h = 56 },
  }
end

local menu = {
  name = 'mainmenu',
  x = 0, y = 0, w = 1024, h = 768,
  SetStyle( TextStyle ),
  Bitmap { name = 'background', x = 0, y = 0, w = 1024, h = 768, image = 'surfaces/menu_background' },
  Bitmap { name = 'panel', x = kCenter, y = 150, w = 360, h = 560, image = 'surfaces/menu_panel' },
  SetStyle( TitleStyle ),
  Text { name = 'title', x = kCenter, y = 40, w = 600, h = 80 },
  SetStyle( TextStyle ),
  Text { name = 'players', x = kCenter, y = 170, w = 300, h = 40 },
  Text { name = 'maxlevel', x = kCenter, y = 660, w = 300, h = 40 },
  SetStyle( MenuButtonStyle ),
}
for i, name in ipairs( kButtons ) do
  table.insert( menu, MenuButton( name, 230 + ( i - 1 ) * 70 ) )
end
MakeDialog { Window( menu ) }

SetLabel( 'title', GetStringXML( 'menu_title' ) )
for _, name in ipairs( kButtons ) do
  SetLabel( name, GetStringXML( 'menu_' .. name ) )
end
ShowPlayers()
SetCanShowPanelPause( true )
PlayComicsMusic()
