-- A dialog file that sets its own style (gStyleToSet) inside its description and fails there.
MakeDialog {
  SetStyle( gStyleToSet ),
  Window { name = 'stylefails', w = 10, h = 10, function() error( 'style dialog fails' ) end },
}
