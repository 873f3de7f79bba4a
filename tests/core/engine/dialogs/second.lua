-- What the options dialog swaps itself for.
Window {
  name = 'second', x = 0, y = 0, w = 300, h = 200,
  Button { name = 'done', x = 10, y = 10, w = 80, h = 30, default = true, close = true },
}()
