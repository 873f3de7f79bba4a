-- The player choice of the main menu: one radio button per player (up to ten, the current one
-- on), a new player (named in the new-player dialog), deleting the chosen player, OK (the chosen
-- player becomes the current one) and Cancel. The window hands the player list to
-- UpdatePlayerChoices whenever it changes.

local kWidth, kHeight = 520, 700
local kRows = 10

-- current: the current player's index (-1 none); count: how many there are; names: the first
-- ten names in order.
function UpdatePlayerChoices( current, count, names )
  for i = 0, kRows - 1 do
    local button = 'button' .. i
    local name = names[i + 1]
    SetWindowVisible( button, name ~= nil )
    SetLabel( button, name or '' )
    SetButtonToggleState( button, name ~= nil and i == current )
  end
  SetWindowVisible( 'delete', count > 0 )
end

local function AddPlayer()
  local chosen = DoModal( 'scripts/menu/newplayer.lua' )
  if type( chosen ) ~= 'table' then return end
  CreateNewUser( chosen.name )
  SetPlayerChoices()
end

local function DeleteChosen()
  if GetNumUsers() == 0 then return end
  DeleteUser( GetCurrentSelectedUser() )
  SetPlayerChoices()
end

local function TakeChoice()
  if GetNumUsers() > 0 then SetCurrentUser( GetCurrentSelectedUser() ) end
  CloseWindow()
end

local window = {
  name = 'chooseplayer',
  x = ( 1024 - kWidth ) / 2, y = ( 768 - kHeight ) / 2, w = kWidth, h = kHeight,
  SetStyle( TextStyle ),
  Bitmap { name = 'panel', x = 0, y = 0, w = kWidth, h = kHeight, image = 'surfaces/chooseplayer_panel' },
  SetStyle( PanelTitleStyle ),
  Text { name = 'title', x = kCenter, y = 16, w = 440, h = 60 },
  SetStyle( PlayerButtonStyle ),
  -- The radio buttons are one group of their own.
  BeginGroup(),
}
for i = 0, kRows - 1 do
  table.insert( window, Button {
    name = 'button' .. i, x = kCenter, y = 84 + i * 40, type = kRadio,
    Text { name = 'label', x = 0, y = 0, w = 280, h = 36 },
  } )
end
table.insert( window, SetStyle( MenuButtonStyle ) )
table.insert( window, LabelledButton( 'newplayer', { x = 40, y = 496, command = AddPlayer } ) )
table.insert( window, LabelledButton( 'delete', { x = 280, y = 496, command = DeleteChosen } ) )
table.insert( window, LabelledButton( 'ok',
  { x = 40, y = 600, look = 'continue', default = true, command = TakeChoice } ) )
table.insert( window, LabelledButton( 'cancel',
  { x = 280, y = 600, look = 'menu', cancel = true, close = true } ) )
MakeDialog { ChoosePlayerWindow( window ) }

SetLabel( 'title', GetStringXML( 'chooseplayer_title' ) )
SetLabel( 'newplayer', GetStringXML( 'menu_newplayer' ) )
SetLabel( 'delete', GetStringXML( 'chooseplayer_delete' ) )
SetLabel( 'ok', GetStringXML( 'dialog_ok' ) )
SetLabel( 'cancel', GetStringXML( 'dialog_cancel' ) )
