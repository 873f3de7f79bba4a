-- A dialog opened over the options dialog.
Window {
  name = 'inner', x = 200, y = 200, w = 300, h = 200,
  Button { name = 'innerok', x = 10, y = 10, w = 80, h = 30, close = true },
}()
