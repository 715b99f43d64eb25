// The one entry of the render road: the text of one "UI/render" request in, one view model per
// view of the command's navigation stack out. Reading and conversion both happen here, on the
// pool worker that calls it; nothing of the GUI is touched.
#pragma once

#include "server/extensions/render/render_models.h"

#include <QByteArrayView>

namespace render {

// Never throws for bad input: an unreadable payload gives no views and one warning
// "parseRenderPayload: failed:" naming the error and where reading stopped, never the payload's
// text (it may hold a password field's value). A view without a root gives an InvalidModel
// "Empty view root".
//
// Reentrant: each thread reads into a views list of its own, which keeps its storage from one
// call to the next; the result holds nothing of it.
ParsedRenderData parseRenderPayload(QByteArrayView payload);

} // namespace render
