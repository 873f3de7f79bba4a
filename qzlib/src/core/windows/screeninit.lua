-- The dialog library: how dialog scripts describe window trees and wait for messages.
-- Runs once in the window script's state, after its natives and window types are bound.

-- The host's message handler for a command that fails, which lets the coroutine go back to
-- waiting, and its report of the failure; and the handler where the library cleans up after a
-- failed builder or dialog file and lets the error go on (past the budget, the clean-up and the
-- caller's own protected call get a grace, as a command does). Given to this chunk only, so no
-- script calls them. With them the interpreter's own xpcall: the one scripts get calls its
-- handler only once the call has unwound, too late for CommandFailed.
local CommandFailed, ReportCommandFailure, CleanUpGrace, rawxpcall = ...

kHAlignLeft, kHAlignCenter, kHAlignRight = 0, 1, 2
kVAlignTop, kVAlignCenter, kVAlignBottom = 0, 4, 8
kNoWrap = 16

kPush, kToggle, kRadio = 0, 1, 2
kPushButtonAlignment = kHAlignCenter + kVAlignCenter
kRadioButtonAlignment = kHAlignLeft + kVAlignCenter
kToggleButtonAlignment = kHAlignCenter + kVAlignCenter

kAllLayers = -1
kCenter = 80000
kMax = 160000
kDefault = 128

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

kCmdLine = "cmdline"
kLevel = "level"
kSubLevel = "sublevel"
kPause = "pause"
kMute = "mute"
kBreakNow = "breaknow"
kScore = "score"
kGameMode = "gamemode"
kGameOver = "gameover"
kNoMoreContent = "nomorecontent"
kDownloadButton = "downloadbutton"
kRestartButton = "restartbutton"
kSystemMode = "systemmode"
kMaxLevel = "maxlevel"

kCheatMode = "cheatmode"
kComputerId = "computerid"
kGameName = "gamename"
kGameVersion = "version"
kEncryptionKey = "encryptionkey"
kHiscoreLocalOnly = "hiscorelocal"
kHiscoreAnonymous = "hiscoreanon"

kTimePause = -1
kTimeDefault = -2

gDeferredCommand = nil
gReturnValue = nil
idtable = {}
gParent = {}
gCurrentDefaultStyle = {}
gCurID = 100
gBeginGroup = 0
gClosedWindows = {}
gCommandQueue = {}
gMessageQueue = {}
gDialogTable = {}
gAnimData = {}

-- A field of a message object; nil for anything that is no message.
local function Field( m, key )
  local kind = type( m )
  if kind == 'userdata' or kind == 'table' then return m[key] end
  return nil
end

-- ---- describing windows

function Creating( typename, t ) end

function SetDefaultStyle( style ) gCurrentDefaultStyle = style end

local function RunBuilders( t )
  for i, build in ipairs( t ) do
    if type( build ) == 'function' then
      build()
    else
      DebugOut( 'MakeDialog: entry ' .. i .. ' is a ' .. type( build ) .. ', not a builder; skipped' )
    end
  end
end

function MakeDialog( t )
  local style = gCurrentDefaultStyle
  if type( t.name ) == 'string' and t.name ~= '' then SetWindowName( t.name ) end
  -- A builder that raises must not leave its style to every later dialog. The protected call
  -- lets the builders wait for messages.
  local ok, err = rawxpcall( RunBuilders, CleanUpGrace, t )
  SetDefaultStyle( style )
  if not ok then error( err, 0 ) end
  typename = t.typename
  if typename then PostCreate( t, typename ) end
end

function CustomCreator( t ) end

function Group( t ) return function() MakeDialog( t ) end end

function SetBeginGroup() gBeginGroup = 1 end

function BeginGroup() return SetBeginGroup end

-- The value of the key in t, else in the default style, else along the parents. A style seen
-- twice ends the search: a style chain that loops answers nil instead of recursing forever.
function GetTag( t, key, nested )
  local seen = {}
  while type( t ) == 'table' and not seen[t] do
    seen[t] = true
    if t[key] then return t[key] end
    if not nested then
      t, nested = gCurrentDefaultStyle, true
    else
      t = t.parent
    end
  end
  return nil
end

function SetStyle( style ) return function() SetDefaultStyle( style ) end end

function AppendStyle( style )
  return function()
    style.parent = gCurrentDefaultStyle
    SetDefaultStyle( style )
  end
end

function ModifyStyle( style )
  return function()
    for key, value in pairs( style ) do gCurrentDefaultStyle[key] = value end
  end
end

function PopStyle()
  return function()
    if gCurrentDefaultStyle.parent then SetDefaultStyle( gCurrentDefaultStyle.parent ) end
  end
end

function SetFocus( name ) RealSetFocus( name ) end

function SetDefault( any ) return function() end end

function SelectLayer( layer ) return function() DoSelectLayer( layer ) end end

function FitToChildren() return function() DoFitToChildren() end end

function DistributeX( n )
  local t = {}
  divisor = n + 1
  for i = 1, n do
    d = i / divisor
    t[i] = d * gDialogWidth
  end
  return t
end

function DistributeY( n )
  local t = {}
  for i = 1, n do t[i] = i / ( n + 1 ) * gDialogHeight end
  return t
end

function Color( r, g, b, a )
  if not a then return { r / 255, g / 255, b / 255, 1 } end
  return { r / 255, g / 255, b / 255, a / 255 }
end

function FColor( r, g, b, a )
  if not a then return { r, g, b, 1 } end
  return { r, g, b, a }
end

function Push( w ) table.insert( gParent, 1, w ) end

function Pop() table.remove( gParent, 1 ) end

function DoWindow( t )
  t.beginGroup = gBeginGroup
  gBeginGroup = 0
  GenericCreate( t )
  -- A builder that raises still gives the window back, so its siblings do not go inside it.
  -- The protected call lets the builders wait for messages.
  local ok, err = rawxpcall( MakeDialog, CleanUpGrace, t )
  PopWindow()
  if not ok then error( err, 0 ) end
end

-- ---- messages and the coroutine

-- Runs a queued or delivered command; its result is what HandleGetMessage yields next. A command
-- that raises is reported and the coroutine goes on waiting: it carries every later command.
local function RunCommand( command )
  if type( command ) == 'function' then
    local ok, result = rawxpcall( command, CommandFailed )
    if ok then
      gYieldResult = result
    else
      -- A native call it asked for before it failed is not made.
      gYieldResult = nil
      gDeferredCommand = nil
      ReportCommandFailure( result )
    end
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

function Pause( ms, stopOnKey )
  local deadline = GetTimer() + ( tonumber( ms ) or 0 )
  while GetTimer() < deadline do
    local m = WaitForMessage( deadline - GetTimer(), true )
    if m ~= nil then
      if stopOnKey and Field( m, 'type' ) == kPressAnyKey then return end
      table.insert( gMessageQueue, m )
    end
  end
end

-- ---- modal dialogs and screens

function ReadFile( file )
  return dofile( file )
end

-- Reads a dialog file into the modal just pushed; a file that fails takes its modal with it
-- before the error goes on to the caller.
local function ReadModalFile( id, file )
  local ok, err = rawxpcall( ReadFile, CleanUpGrace, file )
  if not ok then
    DoPopModal( id )
    error( err, 0 )
  end
end

local function TakeReturnValue()
  local value = gReturnValue
  gReturnValue = nil
  return value
end

-- Ends when the modal of that id closed. A wait further in may have taken its message and
-- recorded it in gClosedWindows: that is looked at before each wait, so the outer wait does not
-- hang on until some other message comes.
function WaitForCloseMessage( id )
  while true do
    if gClosedWindows[id] then
      gClosedWindows[id] = nil
      return
    end
    local m = WaitForMessage()
    if m ~= nil then
      gLastMessage = m
      if Field( m, 'type' ) == kModalClosed then
        local name = Field( m, 'name' )
        if name == id then return end
        if name ~= nil then gClosedWindows[name] = true end
      end
    end
  end
end

function DoModal( file )
  local id = PushModal( file )
  ReadModalFile( id, file )
  DoFitToChildren()
  WaitForCloseMessage( id )
  return TakeReturnValue()
end

function DoMainWindow( file )
  local id = PushModal( file )
  local depth = GetWindowDepth()
  ReadModalFile( id, file )
  DoFitToChildren()
  repeat gLastMessage = WaitForMessage() until GetWindowDepth() < depth
end

function SwapToModal( file )
  ClearModalChildren()
  ReadFile( file )
  DoFitToChildren()
end

function DisplayDialog( t )
  local script = type( t ) == 'table' and t[1] or nil
  if not script or script == '' then
    DebugOut( 'DisplayDialog called with empty script; aborting' )
    return
  end
  local id = PushModal( script )
  gDialogTable = t
  ReadModalFile( id, script )
  WaitForCloseMessage( id )
  return TakeReturnValue()
end

function PopModal( name ) DoPopModal( name ) end

function CloseWindow( value )
  PostMessage( CreateCloseMessage() )
  if value then ModalReturn( value ) end
end

function ModalReturn( value ) gReturnValue = value end

-- ---- wrappers of natives

local function TextOrEmpty( v )
  if v == nil or v == false then return '' end
  return tostring( v )
end

function GetString( label, a, b, c, d, e )
  return _GetString( label, TextOrEmpty( a ), TextOrEmpty( b ), TextOrEmpty( c ), TextOrEmpty( d ), TextOrEmpty( e ) )
end

function SetBitmap( name, image, scale )
  if scale == nil then scale = 1 end
  _SetBitmap( name, image, scale )
end

function SetState( name, value )
  if value == true then value = 1 elseif value == false then value = 0 end
  _SetState( tostring( name ), tostring( value ) )
end

function RegisterHotkey( key, command )
  if key and command then _RegisterHotkey( key, command ) end
end

function Load( script, argument ) _Load( script, argument or '' ) end

function Unload( script, argument ) _Unload( script, argument or '' ) end

local pendingUnloads = {}

function DelayedUnload( script, argument )
  table.insert( pendingUnloads, { script, argument } )
end

function Flush()
  for _, pair in ipairs( pendingUnloads ) do Unload( pair[1], pair[2] ) end
  pendingUnloads = {}
end

-- ---- movies: the natives run outside the coroutine, on the script's own state

local function Deferred( f )
  gDeferredCommand = f
  return Yield()
end

function StartMovie( movie, translate, allowInput )
  DebugOut( 'StartMovie: Movie:' .. tostring( movie ) .. ' Translate:' .. tostring( translate ) ..
            '  AllowInput:' .. tostring( allowInput ) )
  local result = Deferred( function() return _StartMovie( movie, translate, allowInput ) end )
  DebugOut( 'StartMovie xResult = ' .. tostring( result ) )
  return result
end

function IsMoviePlaying()
  return Deferred( function() return _IsMoviePlaying() end )
end

function SetMovieVariable( name, value )
  return Deferred( function() return _SetMovieVariable( name, value ) end )
end

function GetMovieVariable( name, default )
  return Deferred( function() return _GetMovieVariable( name, default ) end )
end

function DisplaySplash( movie, image, time )
  local id = PushModal( 'DisplaySplash' )
  local translate = GetTag( gCurrentDefaultStyle, 'translate' ) or false
  local allowInput = GetTag( gCurrentDefaultStyle, 'allowInput' ) or false
  local disableAbort = GetTag( gCurrentDefaultStyle, 'disableAbort' ) or false
  inMovie = StartMovie( movie, translate, allowInput )
  local deadline = GetTimer() + ( tonumber( time ) or 0 )
  if not inMovie then
    local overlay = GetTag( gCurrentDefaultStyle, 'splashoverlay' ) or Group {}
    if not image then
      PopModal( id )
      return
    end
    MakeDialog { Bitmap { name = 'splashimage', image = image, autoscale = true, overlay } }
    UpdateWindow()
    Pause( 50 )
    UpdateWindow()
    Pause( 50 )
  end
  if inMovie or ImageLoaded( 'splashimage' ) then
    while true do
      local m = WaitForMessage( 1 )
      if not inMovie and GetTimer() > deadline then
        DebugOut( 'timeout!' )
        break
      end
      local kind = Field( m, 'type' )
      if kind == kCloseWindow then
        DebugOut( 'message == kCloseWindow' )
        break
      end
      if kind == kModalClosed then
        if Field( m, 'name' ) == id then
          DebugOut( 'message == kModalClosed' )
          break
        end
        gClosedWindows[Field( m, 'name' )] = true
      end
      if not disableAbort and kind == kPressAnyKey then break end
      if inMovie and not IsMoviePlaying() then break end
    end
  end
  if inMovie then StopMovie() end
  PopModal( id )
end

-- ---- keyframe animation helpers (thisAnim is set by the animation system)

function Gosub( timeline, frame )
  thisAnim.stack = thisAnim.stack or {}
  table.insert( thisAnim.stack, thisAnim.current )
  thisAnim.switchtotimeline = timeline
  if frame then thisAnim.jumpto = frame end
end

function Returnsub()
  local stack = thisAnim.stack
  local n = stack and #stack or 0
  if n == 0 then
    _ALERT( 'Error! Animation stack empty, but Returnsub() was called!' )
    return
  end
  local entry = table.remove( stack, n )
  thisAnim.switchtotimeline = entry.a
  thisAnim.jumpto = entry.kf + 1
end

function GotoFrame( frame ) thisAnim.jumpto = frame end

function GotoTimeline( timeline, frame )
  thisAnim.timeline = timeline
  if frame then thisAnim.jumpto = frame end
end

-- ---- functions of other platforms that scripts may call: they do nothing here

function FB_SetState() end
function FB_GetScreenWidth() return 0 end
function FB_GetScreenHeight() return 0 end
function FB_GetTopModalWindow() return '' end
function IsModalWindowOpen() return false end
function GetModalWindowTime() return 0 end
function Facebook_PostNewsStream() end
function Facebook_PostPhoto() end
function Facebook_FriendList() end
function FBPauseAudio() end
function Facebook_TriggerMedalPopup() end
function Facebook_StartLogin() end
function Facebook_UpdateLogin() end
function Facebook_StopLogin() end
function Facebook_StartLogout() end
function Facebook_UpdateLogout() end
function Facebook_StopLogout() end
function Facebook_IsLoggedIn() end
function Facebook_IsVersionTwo() return false end
function Facebook_SaveCurrentUser() end
function Facebook_LogoutCurrentUser() end
function Facebook_RemoveRequest() end
function SetGlobalIntPreference() end
function GetGlobalIntPreference() return 0 end
function CommitQueuedSaves() end
