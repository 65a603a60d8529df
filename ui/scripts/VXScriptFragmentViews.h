#pragma once

class cIVXString;
class cIVXWinFileBrowser;
class cIVXWinGrid;
class cIVXWinTreeView;

// The writers of the file browser, the tree view and the grid: the view's present settings and what its
// reader kept on the window (fonts, image keys, name tables, sparse matrices); a view built without a
// script writes none of the latter. Append.
bool ScriptFragmentVXWinFileBrowser(cIVXWinFileBrowser* browser, cIVXString& text);
bool ScriptFragmentVXWinTreeView(cIVXWinTreeView* treeView, cIVXString& text);
bool ScriptFragmentVXWinGrid(cIVXWinGrid* grid, cIVXString& text);
