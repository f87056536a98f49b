// The open editor windows. There is no native window per plug-in: an open editor
// is an entry in this list, and the interface draws one generic editor window
// per entry every frame. Entries hold a reference to their instance so that a
// poll in progress never sees it freed.
#pragma once

#include <string>

#include "quillet/native/au_host.hpp"

namespace quillet::native {

// Adds the instance with its title, or marks the open one to be raised.
void editor_open(QuilletAuInstance* instance, std::string title);
// Removes the instance; true when it was open.
bool editor_close(QuilletAuInstance* instance);
void editor_list(QuilletAuEditorCallback callback, void* context);

}  // namespace quillet::native
