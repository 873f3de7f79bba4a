-- The common build of the screens that are stand-ins for now (store, cut scene, mini-game): a
-- full-screen window of the given name with a title and a Continue button that runs the given
-- function. Answers the function those scripts call.
return function( name, title, continue )
  MakeDialog {
    Window {
      name = name, x = 0, y = 0, w = 1024, h = 768,
      Bitmap { name = 'background', x = 0, y = 0, w = 1024, h = 768, image = 'surfaces/menu_background' },
      SetStyle( TitleStyle ),
      Text { name = 'title', x = kCenter, y = 200, w = 600, h = 80 },
      SetStyle( MenuButtonStyle ),
      Button {
        name = 'continue', x = kCenter, y = 480, graphics = ButtonGraphics( 'continue' ), default = true,
        command = continue,
        Text { name = 'label', x = 0, y = 0, w = 200, h = 56 },
      },
    }
  }
  SetLabel( 'title', GetStringXML( title ) )
  SetLabel( 'continue', GetStringXML( 'screen_continue' ) )
end
