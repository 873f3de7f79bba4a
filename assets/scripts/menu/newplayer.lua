-- The new-player dialog of the main menu: a name field whose prompt goes on the first click or
-- key, an OK button that shows only while the field holds a name (with a hint while the pointer
-- is over it), Cancel, and sparkles around the title. Read by DoModal from the menu's command,
-- which makes the player from the name this answers in a table (Cancel answers its own name).
-- A name already in use is refused with a line in the hint's place.

local kWidth, kHeight = 480, 360

local function PanelButton( name, y, extra )
  extra.x, extra.y = kCenter, y
  return LabelledButton( name, extra )
end

local kPrompt = GetStringXML( 'newplayer_prompt' )

-- OK is only hidden until a name is typed: Enter (its key as the default button) comes here
-- with the prompt still in the field when the focus is elsewhere.
local function TakeName()
  local name = GetLabel( 'name' )
  if name == nil or name == '' or name == kPrompt then return end
  if IsNameInUse( name ) then
    SetLabel( 'hint', GetStringXML( 'newplayer_taken' ) )
    SetWindowVisible( 'hint', true )
    return
  end
  -- A table: a close button answers its own name.
  CloseWindow( { name = name } )
end

MakeDialog {
  Window {
    name = 'newplayerdialog',
    x = ( 1024 - kWidth ) / 2, y = ( 768 - kHeight ) / 2, w = kWidth, h = kHeight,
    SetStyle( TextStyle ),
    Bitmap { name = 'panel', x = 0, y = 0, w = kWidth, h = kHeight, image = 'surfaces/level_panel' },
    -- Behind the widgets; its effect sits at its middle, around the title, and stays inside it.
    FxWindow { name = 'sparkles', x = 0, y = 0, w = kWidth, h = 110, effect = 'menu_sparkle' },
    SetStyle( PanelTitleStyle ),
    Text { name = 'title', x = kCenter, y = 24, w = 400, h = 70 },
    SetStyle( NameFieldStyle ),
    TextEdit {
      name = 'name', x = kCenter, y = 110, w = 320, h = 44, length = 16,
      label = kPrompt, clearinitial = true, enablewindow = 'ok',
    },
    SetStyle( HintStyle ),
    Text { name = 'hint', x = kCenter, y = 166, w = 400, h = 34 },
    SetStyle( MenuButtonStyle ),
    PanelButton( 'ok', 210, { look = 'continue', default = true, command = TakeName } ),
    PanelButton( 'cancel', 280, { look = 'menu', cancel = true, close = true } ),
    RolloverWindow { name = 'okhint', x = kCenter, y = 210, w = 200, h = 56, activate = 'hint',
                     text = GetStringXML( 'newplayer_hint' ) },
  },
}
SetLabel( 'title', GetStringXML( 'newplayer_title' ) )
SetLabel( 'ok', GetStringXML( 'dialog_ok' ) )
SetLabel( 'cancel', GetStringXML( 'dialog_cancel' ) )
SetWindowVisible( 'ok', false )
SetWindowVisible( 'hint', false )
SetFocus( 'name' )
