-- The level's start and result panels: a dialog whose panel window (of the window type given)
-- fills in the level's title or figures and its two task lines (the start panel also a sentence
-- under them on a task a newcomer cannot read alone), and draws a piaster beside each
-- open task of the start panel, a check or cross beside each task of a result panel and, on a
-- result panel, a piaster beside the piasters won. Below, a row of buttons, each closing the
-- dialog and sending the level window its message. Answers the function the start and result
-- scripts call with the panel's window type, its title label (nil: the panel writes the level's
-- title), the figure rows and the buttons.
local kMessages = {
  play = 'gameplay', next = 'next_level_store', restart = 'restart_level', menu = 'main_menu',
}
-- The label beside each figure; the piasters have the piaster image instead.
local kFigureLabels = {
  goal_value = 'levelgoal', expert_value = 'levelexpert', earned_value = 'level_earned',
}
local kPanel = { w = 680, h = 460 }
local kFigureTop, kFigureStep = 100, 40
local kTaskTop, kTaskStep = 236, 50
-- Sprite positions are the sprites' centres, relative to the child "background"; the rows'
-- texts are centred on their boxes' middles, where the sprites stand.
local kSpriteX = 600
-- Three buttons and their gaps fit inside the panel's frame (23 pixels) with room to spare.
local kButtonTop, kButtonGap = 370, 8

return function( panelType, title, figures, buttons )
  local window = {
    name = buttons[1] == 'play' and 'start' or 'result',
    x = ( 1024 - kPanel.w ) / 2, y = ( 768 - kPanel.h ) / 2, w = kPanel.w, h = kPanel.h,
    task_completed_color = { 0.16, 0.48, 0.16, 1 },
    task_failed_color = { 0.72, 0.2, 0.14, 1 },
    Bitmap { name = 'background', x = 0, y = 0, w = kPanel.w, h = kPanel.h, image = 'surfaces/level_result_panel' },
    SetStyle( { parent = PanelTitleStyle, font = { kTitleFont, 44, { 0.1, 0.05, 0, 0.3 } } } ),
    Text { name = 'title_shadow', x = 43, y = 23, w = 600, h = 64 },
    SetStyle( PanelTitleStyle ),
    Text { name = 'title', x = 40, y = 20, w = 600, h = 64 },
    SetStyle( TextStyle ),
  }
  for i, name in ipairs( figures ) do
    local y = kFigureTop + ( i - 1 ) * kFigureStep
    if kFigureLabels[name] then
      table.insert( window, Text { name = name .. '_label', x = 150, y = y, w = 180, h = 36, flags = kVAlignCenter } )
    else
      window.image_piasters_pos = string.format( '%d,%d', 310, y + 18 )
    end
    table.insert( window, Text { name = name, x = 340, y = y, w = 200, h = 36, flags = kVAlignCenter } )
  end
  for slot = 1, 2 do
    local y = kTaskTop + ( slot - 1 ) * kTaskStep
    table.insert( window, Text { name = string.format( 'task0%d', slot ), x = 60, y = y, w = 420, h = 44,
                                 flags = kVAlignCenter } )
    table.insert( window, Text { name = string.format( 'task_cost0%d', slot ), x = 490, y = y, w = 44, h = 44,
                                 flags = kVAlignCenter } )
    local pos = string.format( '%d,%d', kSpriteX, y + 22 )
    window[string.format( 'task_gold%02d_pos', slot )] = pos
    window[string.format( 'task_check%02d_pos', slot )] = pos
  end
  -- The start panel says what a task a newcomer cannot read alone (a combo) asks, under the tasks.
  if buttons[1] == 'play' then
    table.insert( window, Text { name = 'task_about', x = 60, y = kTaskTop + 2 * kTaskStep - 6, w = 560, h = 40,
                                 font = { kBodyFont, 17, { 0.25, 0.17, 0.08, 1 } }, flags = kVAlignCenter } )
  end
  table.insert( window, SetStyle( MenuButtonStyle ) )
  local left = ( kPanel.w - #buttons * 200 - ( #buttons - 1 ) * kButtonGap ) / 2
  for i, name in ipairs( buttons ) do
    table.insert( window, Button {
      name = name, x = left + ( i - 1 ) * ( 200 + kButtonGap ), y = kButtonTop, graphics = ButtonGraphics( name ),
      default = i == 1, close = true,
      command = function() SendGameMessage( kMessages[name] ) end,
      Text { name = 'label', x = 0, y = 0, w = 200, h = 56 },
    } )
  end
  MakeDialog { _G[panelType]( window ) }
  if title then
    SetLabel( 'title', GetStringXML( title ) )
    SetLabel( 'title_shadow', GetStringXML( title ) )
  end
  for _, name in ipairs( figures ) do
    if kFigureLabels[name] then SetLabel( name .. '_label', GetStringXML( kFigureLabels[name] ) ) end
  end
  for _, name in ipairs( buttons ) do
    SetLabel( name, GetStringXML( 'level_' .. name ) )
  end
end
