-- The trophy room over the main menu: the window draws the room, its thirteen pictures and
-- their panels; the dialog adds the title and the button back to the menu. The window takes
-- the keys (the developer keys in cheat mode), so the way back is the button.

MakeDialog {
  Trophies {
    name = 'trophies',
    x = 0, y = 0, w = 1024, h = 768,
    SetStyle( TitleStyle ),
    Text { name = 'title', x = kCenter, y = 8, w = 600, h = 60 },
    SetStyle( MenuButtonStyle ),
    LabelledButton( 'back', { x = kCenter, y = 704, look = 'continue', close = true } ),
  },
}

SetLabel( 'title', GetStringXML( 'trophies_title' ) )
SetLabel( 'back', GetStringXML( 'trophies_back' ) )
SetFocus( 'trophies' )
