#pragma once

#include <string>
#include <string_view>

namespace vx::host {

// Setting a damaged file aside, so that it can still be recovered by hand: the file (or whatever is at
// `path`) is renamed to "<path><suffix>" or, when that name is taken, to the first free one of
// "<path><suffix>-2", "<path><suffix>-3" and so on, in the same folder. An existing file is never
// replaced, so each damaged copy keeps a name of its own. On success `movedTo` names where it went.
// False when nothing could be moved; `error` is then the errno (ENOENT: nothing is at `path`) and
// `movedTo` is unchanged. Any thread.
bool MoveAside(const std::string& path, std::string_view suffix, std::string& movedTo, int& error);

} // namespace vx::host
