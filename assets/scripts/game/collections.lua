-- The antiquary's collections, which the store opens with DoModal: the window draws the doors,
-- the items, their cloud, the buy and trophy panels and the tutorial's bubbles; the dialog adds
-- the way back to the store and the switch that ends the tutorial. The window takes the keys
-- (the developer keys in cheat mode), so the way back is the button; the window disables it
-- while a trophy is announced or the tutorial holds the screen.

MakeDialog {
  Collections {
    name = 'collections',
    x = 0, y = 0, w = 1024, h = 768,
    SetStyle( MenuButtonStyle ),
    LabelledButton( 'btn_back', { x = 20, y = 692, look = 'continue', close = true } ),
    Button {
      name = 'tutorials_off', x = 804, y = 692, graphics = ButtonGraphics( 'tutorials_off' ),
      command = function() ToggleTutorials() end,
      Text { name = 'label', x = 0, y = 0, w = 200, h = 56 },
    },
  },
}

SetLabel( 'btn_back', GetStringXML( 'collections_back' ) )
SetLabel( 'tutorials_off', GetStringXML( 'level_tutorials_off' ) )
SetFocus( 'collections' )
