// The dead keys the toy can show, as the X input method's compose table.
#pragma once

namespace sdlhost {

// Points XCOMPOSEFILE at a table of just the dead-key sequences whose
// characters code page 437 has, unless the user named a table already.
// Before SDL starts: the locale's whole table (thousands of lines, none of
// them needed beyond these) costs ten milliseconds of every start.
void use_own_compose_table();

}  // namespace sdlhost
