#pragma once
// Captions the program shows in many places, each written once.

namespace texts {

// The main window's caption, and the title of the boxes of the layer and the working windows.
inline constexpr const char* MainTitle = "Ведорис";
// The title of the common error box and of the program's own start-up messages.
inline constexpr const char* ProgramTitle = "Трапезар";

} // namespace texts
