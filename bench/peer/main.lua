-- The sample main menu drawn by the peer engine from the game's staged images, for the comparison
-- with the game's own start and menu frame (bench/menu_load_bench, bench/menu_bench):
--   xvfb-run -a -s "-screen 0 1280x1024x24" love bench/peer <stage/assets> start
--     draws the first frame, prints the time from the process's exec to that frame's present (as
--     bench/menu_load_bench does; the kernel's clocks tick in 10 ms) and quits
--   xvfb-run -a -s "-screen 0 1280x1024x24" love bench/peer <stage/assets> idle [frames]
--     prints the process CPU per frame over the frames (600) after 60 to warm up
-- The sea, both ships, two gulls, the near shore and the frame's border over them (each layer a
-- whole 1024x768 image, as the peer draws an image), the six buttons' images and labels, the
-- title, the welcome and the highest level, at the menu's places; the engine's own vector fonts have no reader here, so
-- the texts use the peer's built-in font at the menu's sizes.
local assets, mode, frames
local images, fonts = {}, {}
local frame, cpuStart = 0, 0
local kButtons = { 'play', 'changeplayer', 'options', 'credits', 'trophies', 'quit' }
local kLabels = { 'Play', 'Change player', 'Options', 'Credits', 'Trophies', 'Quit' }

local function image(path)
  local file = assert(io.open(assets .. '/' .. path .. '.png', 'rb'))
  local bytes = file:read('*a')
  file:close()
  return love.graphics.newImage(love.filesystem.newFileData(bytes, path .. '.png'))
end

function love.load(args)
  assets, mode, frames = args[1], args[2] or 'idle', tonumber(args[3] or '600')
  images.sea = image('mainmenu/sea')
  images.ship01 = image('mainmenu/ship01')
  images.ship02 = image('mainmenu/ship02')
  images.gull = image('mainmenu/seagull')
  images.gullFrame = love.graphics.newQuad(0, 0, 48, 24, images.gull:getDimensions())
  images.shore = image('mainmenu/shore')
  images.frame = image('mainmenu/frame')
  for _, name in ipairs(kButtons) do images[name] = image('buttons/' .. name .. '_up') end
  fonts.title = love.graphics.newFont(48)
  fonts.text = love.graphics.newFont(26)
  fonts.button = love.graphics.newFont(22)
end

local function centred(text, font, y, h, colour)
  love.graphics.setFont(font)
  love.graphics.setColor(colour)
  love.graphics.printf(text, 0, y + (h - font:getHeight()) / 2, 1024, 'center')
end

function love.draw()
  love.graphics.setColor(1, 1, 1, 1)
  love.graphics.draw(images.sea, 0, 0)
  love.graphics.draw(images.ship01, 300 - 100, 430 - 36)
  love.graphics.draw(images.ship02, 700 - 70, 560 - 26)
  love.graphics.draw(images.gull, images.gullFrame, 400, 200, 0, 0.8, 0.8)
  love.graphics.draw(images.gull, images.gullFrame, 620, 240, 0, 0.7, 0.7)
  love.graphics.draw(images.shore, 0, 0)
  love.graphics.draw(images.frame, 0, 0)
  centred('Sea Bar', fonts.title, 40, 80, { 0.98, 0.94, 0.82, 1 })
  centred('Welcome, Bench!', fonts.text, 120, 40, { 1, 1, 1, 1 })
  for i, name in ipairs(kButtons) do
    local y = 250 + (i - 1) * 76
    love.graphics.setColor(1, 1, 1, 1)
    love.graphics.draw(images[name], 412, y)
    centred(kLabels[i], fonts.button, y, 56, { 1, 1, 1, 1 })
  end
  centred('Highest level: 1', fonts.text, 712, 40, { 1, 1, 1, 1 })
end

-- Seconds from the process's exec: the boot-time clock less the start time (field 22 of
-- /proc/self/stat, in ticks of 1/100 s).
local function secondsSinceExec()
  local stat = io.open('/proc/self/stat'):read('*a')
  local fields = {}
  for field in stat:sub(stat:find(')', 1, true) + 2):gmatch('%S+') do fields[#fields + 1] = field end
  local uptime = tonumber(io.open('/proc/uptime'):read('*a'):match('^(%S+)'))
  return uptime - tonumber(fields[20]) / 100
end

function love.update()
  frame = frame + 1
  if mode == 'start' then
    -- The first frame is drawn and shown after this update's draw: the next update comes after
    -- its present.
    if frame == 2 then
      print(string.format('peer_start exec_to_present_ms=%.0f', secondsSinceExec() * 1000))
      love.event.quit()
    end
    return
  end
  if frame == 60 then cpuStart = os.clock() end
  if frame == 60 + frames then
    print(string.format('peer_idle_menu process_cpu_ms=%.3f', (os.clock() - cpuStart) * 1000 / frames))
    love.event.quit()
  end
end
