-- The sample tree's window styles: the text styles' fonts and the look of the menu buttons.
-- Run once by the main-loop script; dialog scripts pick a style with SetStyle.

-- Faces are file names: a name that opens no file falls back to the body font silently.
kBodyFont = 'fonts/default.mvec'
kBoldFont = 'fonts/bold.mvec'
kTitleFont = 'fonts/title.mvec'

-- "font" is { face, size in pixels, colour }; "flags" 1 centres a line, 5 centres it both ways.
TextStyle = { font = { kBodyFont, 22, { 0.25, 0.17, 0.08, 1 } } }
TitleStyle = { parent = TextStyle, font = { kTitleFont, 48, { 0.98, 0.94, 0.82, 1 } }, flags = 1 }
-- Titles on the sand-coloured panels.
PanelTitleStyle = { parent = TitleStyle, font = { kTitleFont, 44, { 0.35, 0.22, 0.10, 1 } } }

-- The name field of the new-player dialog, centred in its box; the hint under it.
NameFieldStyle = { parent = TextStyle, font = { kBoldFont, 26, { 0.20, 0.12, 0.05, 1 } }, flags = 5 }
HintStyle = { parent = TextStyle, font = { kBodyFont, 18, { 0.35, 0.22, 0.10, 1 } }, flags = 5 }

-- Push buttons of the menus: 200 by 56, their three looks named after the button.
MenuButtonStyle = {
  parent = TextStyle,
  font = { kBoldFont, 22, { 1, 1, 1, 1 } },
  flags = 5,
  w = 200,
  h = 56,
  sound = 'audio/sfx/buttonclick',
}

function ButtonGraphics( name )
  return { 'buttons/' .. name .. '_up', 'buttons/' .. name .. '_down', 'buttons/' .. name .. '_over' }
end

-- A menu button with its label child: the keys of `extra` are the button's (its place, command,
-- flags), but "look", which names its images (the button's own name when absent).
function LabelledButton( name, extra )
  local button = {
    name = name, graphics = ButtonGraphics( extra.look or name ),
    Text { name = 'label', x = 0, y = 0, w = 200, h = 56 },
  }
  for key, value in pairs( extra ) do
    if key ~= 'look' then button[key] = value end
  end
  return Button( button )
end

-- A notice the menu shows once a run: a panel with a title, a text and OK (Return and Escape
-- too), which closes it. Its window is `name`.
function NoticeDialog( name, title, text )
  local kWidth, kHeight = 400, 280
  MakeDialog {
    Window {
      name = name,
      x = ( 1024 - kWidth ) / 2, y = ( 768 - kHeight ) / 2, w = kWidth, h = kHeight,
      SetStyle( TextStyle ),
      Bitmap { name = 'panel', x = 0, y = 0, w = kWidth, h = kHeight, image = 'surfaces/pause_panel' },
      SetStyle( PanelTitleStyle ),
      Text { name = 'title', x = kCenter, y = 20, w = 360, h = 60 },
      SetStyle( HintStyle ),
      Text { name = 'text', x = kCenter, y = 80, w = 360, h = 100 },
      SetStyle( MenuButtonStyle ),
      LabelledButton( 'ok', {
        x = kCenter, y = 196, look = 'continue', default = true, cancel = true, close = true,
      } ),
    },
  }
  SetLabel( 'title', title )
  SetLabel( 'text', text )
  SetLabel( 'ok', GetStringXML( 'dialog_ok' ) )
end

-- The buy panels' two buttons (the store's upgrades and the collections' items): 120 by 40,
-- their word in the image.
ButtonBuyStyle = { parent = MenuButtonStyle, w = 120, h = 40, graphics = ButtonGraphics( 'buy' ) }
ButtonCancelStyle = { parent = MenuButtonStyle, w = 120, h = 40, graphics = ButtonGraphics( 'cancel' ) }
-- The OK button of the trophy-won panel, which the panel places itself.
TrophyButtonStyle = { parent = MenuButtonStyle, graphics = ButtonGraphics( 'trophy_ok' ) }
-- The OK button of a tutorial hint's bubble, which the bubble places itself: 120 by 40, its word
-- in the image.
HintButtonStyle = { parent = MenuButtonStyle, w = 120, h = 40, graphics = ButtonGraphics( 'hint_ok' ) }

-- The main menu's texts over its sea.
MenuTextStyle = { parent = TextStyle, font = { kBoldFont, 26, { 1, 1, 1, 1 } }, flags = 5 }
CreditsStyle = { parent = TextStyle, font = { kBoldFont, 24, { 0.35, 0.22, 0.10, 1 } }, flags = 5 }

-- The player choice's radio buttons: off, on, and the two under the pointer; the name inside.
PlayerButtonStyle = {
  parent = TextStyle,
  font = { kBoldFont, 22, { 1, 1, 1, 1 } },
  flags = 5,
  w = 280,
  h = 36,
  sound = 'audio/sfx/buttonclick',
  graphics = { 'buttons/player_off', 'buttons/player_on',
               'buttons/player_off_over', 'buttons/player_on_over' },
}

-- The options' check boxes (the same four looks) and volume sliders (a rail drawn turned,
-- its ends and a stretched middle, and a thumb).
CheckBoxStyle = {
  parent = TextStyle,
  w = 40,
  h = 40,
  sound = 'audio/sfx/buttonclick',
  graphics = { 'buttons/check_off', 'buttons/check_on', 'buttons/check_off_over', 'buttons/check_on_over' },
}
VolumeSliderStyle = {
  w = 190,
  h = 28,
  railtop = 'slider/rail_top',
  railmid = 'slider/rail_mid',
  railbot = 'slider/rail_bot',
  sliderimage = 'slider/thumb',
  sliderrollimage = 'slider/thumb_over',
}
