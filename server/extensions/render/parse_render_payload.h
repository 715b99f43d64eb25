// The one entry of the render road: the text of one "UI/render" request in, one view model per
// view of the command's navigation stack out. The reader fills the models in one pass, on the
// pool worker that calls it; nothing of the GUI is touched.
#pragma once

#include "server/extensions/render/render_models.h"

#include <QByteArrayView>

namespace render {

// Never throws for bad input: an unreadable payload is `refused`, with no views and one warning
// "parseRenderPayload: failed:" naming the error and where reading stopped, never the payload's
// text (it may hold a password field's value); its `refusal` says the same for the person. A
// payload past a bound of one render is refused too, with the bound's error as its `refusal`. A
// view without a root gives an InvalidModel "Empty view root".
//
// Reentrant: the result holds nothing of the reader's scratch lists, which each thread keeps.
ParsedRenderData parseRenderPayload(QByteArrayView payload);

} // namespace render
