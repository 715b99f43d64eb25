// What a paste into the launcher's search field puts there; see the header.
#include "server/launcher/search_paste.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_preview.h"
#include "server/core/toast_service.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>

SearchPaste::SearchPaste(ApplicationContext &context, QObject *parent) : QObject(parent), m_context(context) {}

QString SearchPaste::searchText(int kept) const {
  const QClipboard *clipboard = QGuiApplication::clipboard();
  QString pasted = clipboard ? clipboard->text() : QString();
  if (pasted.isEmpty())
    return {};
  // The pair \r\n stands first so that it becomes one space, not two. Replacing comes before
  // measuring because it can shorten the text.
  static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|[\\r\\n\\x{2028}\\x{2029}]"));
  pasted.replace(lineBreak, QStringLiteral(" "));
  // Kept characters use up the limit: were it 100, keeping 90 would leave room for 10, and keeping
  // 120 leaves 0, not -20. A negative count is taken as 0.
  const qsizetype room = std::max<qsizetype>(0, kMaxSearchLength - std::max(kept, 0));
  if (pasted.size() <= room)
    return pasted;
  // Taken before the cut, for the warning to name both lengths.
  const qsizetype total = pasted.size();
  pasted = core::textPrefix(pasted, room);
  ToastService *toasts = m_context.services ? m_context.services->toastService() : nullptr;
  // With no room the paste fails outright; otherwise the shortened text goes in with a warning.
  // Without a toast service the cut is silent.
  if (toasts && room == 0)
    toasts->failure(tr("Failed to paste"),
                    tr("The search holds %L1 characters at most: delete some to paste.").arg(kMaxSearchLength));
  else if (toasts)
    toasts->setToast(tr("Pasted text cut to %L1 characters").arg(pasted.size()), ToastStyle::warning,
                     tr("The clipboard held %L1.").arg(total));
  return pasted;
}
