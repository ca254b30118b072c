#pragma once
// Selecting the whole text of the focused box, the one helper that needs the widgets.

namespace helpers {

// Selects the whole text of the focused text box; any other control is left alone.
void Sel_All();

} // namespace helpers
