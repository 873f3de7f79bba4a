-- The game's main-loop script, run once the window and the device exist. The sample tree's
-- version only picks the colour the screen is cleared with (red, green, blue from 0 to 1).
gBackgroundColor = { 0.10, 0.45, 0.60 }
gMainLoopStarted = true
