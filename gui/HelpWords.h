#pragma once
// What each element of the editor does, in a player's words: the second half of its help line.

namespace r318gui {

// The words for element `id` (gui/Layout.h's ids), or null for an id that names no element.
const char* playerWords(int id);

}  // namespace r318gui
