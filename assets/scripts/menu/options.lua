-- The options of the main menu: the effects and music volumes (applied when a slider is let
-- go, kept on OK), full screen, letterbox, sound off and tutorial hints off. The window shows
-- the state of each when the dialog opens; a click switches it through the player settings.

local kWidth, kHeight = 560, 560

local function CheckBox( name, y, toggle )
  return Button {
    name = name, x = 330, y = y, type = kToggle, command = toggle,
  }
end

local function Label( name, y )
  return Text { name = name, x = 40, y = y, w = 270, h = 40 }
end

MakeDialog {
  OptionsWindow {
    name = 'options',
    x = ( 1024 - kWidth ) / 2, y = ( 768 - kHeight ) / 2, w = kWidth, h = kHeight,
    SetStyle( TextStyle ),
    Bitmap { name = 'panel', x = 0, y = 0, w = kWidth, h = kHeight, image = 'surfaces/options_panel' },
    SetStyle( PanelTitleStyle ),
    Text { name = 'title', x = kCenter, y = 20, w = 480, h = 60 },
    SetStyle( TextStyle ),
    Label( 'sfxlabel', 100 ), Label( 'musiclabel', 160 ),
    Label( 'fullscreenlabel', 220 ), Label( 'letterboxlabel', 280 ),
    Label( 'mutelabel', 340 ), Label( 'tutorialslabel', 400 ),
    SetStyle( VolumeSliderStyle ),
    Slider { name = 'sfxlevelslider', x = 330, y = 106 },
    Slider { name = 'musiclevelslider', x = 330, y = 166 },
    SetStyle( CheckBoxStyle ),
    CheckBox( 'fullscreen', 220, function() ToggleFullScreen() end ),
    CheckBox( 'letterbox', 280, function() ToggleLetterbox() end ),
    CheckBox( 'mutebox', 340, function() ToggleSoundMute() end ),
    CheckBox( 'check_btn_tutorials', 400, function() ToggleTutorials() end ),
    SetStyle( MenuButtonStyle ),
    LabelledButton( 'ok', {
      x = kCenter, y = 476, look = 'continue', default = true, cancel = true,
      command = function() SaveVolumes(); CloseWindow() end,
    } ),
  },
}

SetLabel( 'title', GetStringXML( 'options_title' ) )
for _, name in ipairs( { 'sfx', 'music', 'fullscreen', 'letterbox', 'mute', 'tutorials' } ) do
  SetLabel( name .. 'label', GetStringXML( 'options_' .. name ) )
end
SetLabel( 'ok', GetStringXML( 'dialog_ok' ) )
