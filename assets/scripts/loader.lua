-- The loading screen between game parts, swapped in by "SetGamePart(n); SwapToModal(
-- 'scripts/loader.lua');": it loads the part's assets under a progress bar, then swaps in the
-- part's screen.
MakeDialog {
  CustomLoader { name = 'loader', x = 0, y = 0, w = 1024, h = 768, progress_pos = '384 600' },
}
