#include "server/extensions/views/extension_error_view_host.h"

#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/copy_to_clipboard_action.h"

#include <algorithm>

namespace {

// A fence longer than every run of backticks in the text, so no line of the trace can close the
// block early and have the rest of it rendered as markdown (links, remote images).
QString fenceFor(const QString &text) {
  qsizetype longest = 0;
  qsizetype run = 0;
  for (const QChar c : text) {
    run = c == u'`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return QString(std::max<qsizetype>(3, longest + 1), u'`');
}

} // namespace

ExtensionErrorViewHost::ExtensionErrorViewHost(const QString &crashText, QObject *parent)
    : FormViewBase(parent), m_stackTrace(crashText.trimmed()) {
  QString page = tr("# Extension crashed 💥!\n\nThis extension threw an uncaught exception and crashed as a result.\n\n"
                    "Find the full stacktrace below. You can also directly copy it from the action menu.\n\n```\n%1\n```");
  page.replace(QStringLiteral("```"), fenceFor(m_stackTrace));
  m_markdown = page.arg(m_stackTrace);
}

void ExtensionErrorViewHost::initialize() {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::CtrlReturnShortcutPreset);
  panel->addSection()->addAction(std::make_shared<CopyToClipboardAction>(ClipboardText{m_stackTrace}))->primary = true;
  setActions(std::move(panel));
}

QUrl ExtensionErrorViewHost::qmlComponentUrl() const {
  return orvantaComponentUrl(QStringLiteral("MarkdownDetailView"));
}

QVariantMap ExtensionErrorViewHost::qmlProperties() const {
  return {{QStringLiteral("markdown"), m_markdown}, {QStringLiteral("wrapCode"), true}};
}
