-- The dialog library: how dialog scripts describe window trees and wait for messages.
-- Runs once in the window script's state, after its natives and window types are bound.

kPush, kToggle, kRadio = 0, 1, 2

kGeneric = 0
kCloseWindow = kGeneric + 1
kDefaultAction = kCloseWindow + 1
kButtonPress = kDefaultAction + 1
kPressAnyKey = kButtonPress + 1
kQuitNow = kPressAnyKey + 1
kModalClosed = kQuitNow + 1
kTextEditChanged = kModalClosed + 1
kCommandOnly = kTextEditChanged + 1
kSliderValChanged = kCommandOnly + 1
kSliderMouseUp = kSliderValChanged + 1
kSliderPageUp = kSliderMouseUp + 1
kSliderPageDown = kSliderPageUp + 1
kLowMemoryWarning = kSliderPageDown + 1
kUserMessageBase = 1000

gDeferredCommand = nil
gCurrentDefaultStyle = {}
gBeginGroup = 0
gCommandQueue = {}
gMessageQueue = {}

-- ---- describing windows

function Creating( typename, t ) end

function SetDefaultStyle( style ) gCurrentDefaultStyle = style end

function MakeDialog( t )
  local style = gCurrentDefaultStyle
  if type( t.name ) == 'string' and t.name ~= '' and SetWindowName then SetWindowName( t.name ) end
  for i, build in ipairs( t ) do
    if type( build ) == 'function' then
      build()
    else
      DebugOut( 'MakeDialog: entry ' .. i .. ' is a ' .. type( build ) .. ', not a builder; skipped' )
    end
  end
  typename = t.typename
  SetDefaultStyle( style )
  if typename then PostCreate( t, typename ) end
end

function SetBeginGroup() gBeginGroup = 1 end

function BeginGroup() return SetBeginGroup end

function DoWindow( t )
  t.beginGroup = gBeginGroup
  gBeginGroup = 0
  GenericCreate( t )
  -- A builder that raises still gives the window back, so its siblings do not go inside it.
  -- pcall lets the builders wait for messages.
  local ok, err = pcall( MakeDialog, t )
  PopWindow()
  if not ok then error( err, 0 ) end
end

-- ---- messages and the coroutine

-- Runs a queued or delivered command; its result is what HandleGetMessage yields next.
local function RunCommand( command )
  if type( command ) == 'function' then
    gYieldResult = command()
  else
    DebugOut( 'WaitForMessage: a queued ' .. type( command ) .. ' is no command; dropped' )
  end
end

function WaitForMessage( timeout, skipQueue )
  if not skipQueue then
    local n = #gMessageQueue
    if n > 0 then
      message = table.remove( gMessageQueue, n )
      return message
    end
  end
  local m, command
  if timeout == nil then m, command = HandleGetMessage() else m, command = HandleGetMessage( timeout ) end
  if command then
    RunCommand( command )
    return WaitForMessage( timeout, skipQueue )
  end
  local n = #gCommandQueue
  if n > 0 then
    RunCommand( table.remove( gCommandQueue, n ) )
    if m ~= nil then table.insert( gMessageQueue, m ) end
    return WaitForMessage( timeout, skipQueue )
  end
  return m
end

function FlushMessages()
  repeat local m = HandleGetMessage( 1 ) until m == nil
  gCommandQueue = {}
  gMessageQueue = {}
end

function Yield( ... )
  return coroutine.yield( ... )
end
