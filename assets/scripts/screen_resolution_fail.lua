-- The warning the main menu shows once a run when the display offers no mode of at least 1024
-- by 768 pixels: the game then plays in a window or scaled down.

NoticeDialog( 'resolutionfail', GetStringXML( 'resolution_title' ), GetStringXML( 'resolution_text' ) )
