-- The peer engine's window for the side-by-side measure: the game's 1024x768, unpaced.
function love.conf(t)
  t.identity = 'qzpeermenu'
  t.window.title = 'peer menu'
  t.window.width = 1024
  t.window.height = 768
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
  t.modules.video = false
end
