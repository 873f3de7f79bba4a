-- The notice the main menu shows once a run when the player's preference file exists but cannot
-- be read (cut short or overwritten): the game has started as for a first player, nothing played
-- now is kept, and the file is left as it is.

NoticeDialog( 'profileunreadable', GetStringXML( 'profile_title' ), GetStringXML( 'profile_text' ) )
