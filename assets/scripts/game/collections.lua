-- The collections (a stand-in until the collections screen comes): a window over the store and
-- its way back.
MakeDialog {
  Window {
    name = 'collections', x = 112, y = 134, w = 800, h = 500,
    Bitmap { name = 'panel', x = 0, y = 0, w = 800, h = 500, image = 'surfaces/pause_panel' },
    SetStyle( TitleStyle ),
    Text { name = 'title', x = kCenter, y = 60, w = 600, h = 80 },
    SetStyle( MenuButtonStyle ),
    LabelledButton( 'btn_back', { x = kCenter, y = 400, look = 'continue', close = true, default = true, cancel = true } ),
  }
}
SetLabel( 'title', GetStringXML( 'store_antiquary' ) )
SetLabel( 'btn_back', GetStringXML( 'screen_continue' ) )
