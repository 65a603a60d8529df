#pragma once

class cIVXWin;

// What the two detail windows do alike to their framed windows.
namespace nVXSpyDetails {

// Marks the window as the inspector's own, so that the tree leaves it out.
void MarkAsOwnWindow(cIVXWin* window);
// No private buffer yet; a sizeable frame with background, border and painting.
void PrepareFrame(cIVXWin* frame);

} // namespace nVXSpyDetails
