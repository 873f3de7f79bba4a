-- The cut-scene screen: the window plays the player's chapter page by page under the comics
-- track (its backdrop and pictures drawn by the window), Next ends the page early and Skip the
-- chapter; the window takes Skip away once the last page has started, and leads on by itself
-- when the chapter ends.
PlayComicsMusic()
MakeDialog {
  CutScene {
    name = 'cutscene',
    x = 0, y = 0, w = 1024, h = 768,
    SetStyle( MenuButtonStyle ),
    LabelledButton( 'btn_skip', { x = 24, y = 692, look = 'skip', command = function() SkipButtonClick() end } ),
    LabelledButton( 'btn_next', { x = 800, y = 692, look = 'next', command = function() NextButtonClick() end } ),
  },
}

SetLabel( 'btn_skip', GetStringXML( 'cutscene_skip' ) )
SetLabel( 'btn_next', GetStringXML( 'cutscene_next' ) )
