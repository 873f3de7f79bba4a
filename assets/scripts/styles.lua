-- The sample tree's window styles: the text styles' fonts and the look of the menu buttons.
-- Run once by the main-loop script; dialog scripts pick a style with SetStyle.

kBodyFont = 'fonts/default'
kBoldFont = 'fonts/bold'
kTitleFont = 'fonts/title'

TextStyle = { font = kBodyFont, fontsize = 22 }
TitleStyle = { parent = TextStyle, font = kTitleFont, fontsize = 48 }

-- Push buttons of the menus: 200 by 56, their three looks named after the button.
MenuButtonStyle = {
  parent = TextStyle,
  font = kBoldFont,
  w = 200,
  h = 56,
  sound = 'audio/sfx/buttonclick',
}

function ButtonGraphics( name )
  return { 'buttons/' .. name .. '_up', 'buttons/' .. name .. '_down', 'buttons/' .. name .. '_over' }
end
