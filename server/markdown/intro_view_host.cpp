// The intro card or page; see the header.
#include "server/markdown/intro_view_host.h"

#include "server/markdown/markdown_showcase.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"

#include <QQmlEngine>

// The centered form keeps title and description as they are and leaves m_introMarkdown unset.
IntroViewHost::IntroViewHost(QString title, QString description, ImageURL icon, QString actionTitle, Callback callback)
    : m_centered(true), m_title(std::move(title)), m_description(std::move(description)), m_icon(std::move(icon)),
      m_actionTitle(std::move(actionTitle)), m_callback(std::move(callback)) {}

IntroViewHost::IntroViewHost(const QString &markdown, ImageURL icon, QString actionTitle, Callback callback)
    : m_centered(false), m_icon(std::move(icon)), m_actionTitle(std::move(actionTitle)),
      m_callback(std::move(callback)) {
  // The size hints join the icon's own query; an icon without one starts the query with them, or
  // they would end up in its name.
  const QUrl url = m_icon.toUrl();
  // Reads m_icon, as the parameter was moved from. A URL ending in "?a=1" goes on with
  // "&raycast-width=50", one without a query with "?raycast-width=50".
  const QChar joiner = url.hasQuery() ? u'&' : u'?';
  // Both values go into one arg() call: an encoded slash, "%2F", in the URL would be taken for the
  // "%2" place by a second call. The blank line ends the image's paragraph before the caller's
  // markdown.
  m_introMarkdown =
      QStringLiteral("![](%1%2raycast-width=50&raycast-height=50)\n\n").arg(url.toString(), joiner) + markdown;
}

void IntroViewHost::initialize() {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  panel->addSection()->addAction(std::make_shared<StaticAction>(m_actionTitle, m_icon, m_callback));
  setActions(std::move(panel));
}

void registerIntroViewQmlType() {
  // QML may name the type and read its properties but not create one; instances reach it through
  // the "host" property.
  qmlRegisterUncreatableType<IntroViewHost>("Orvanta", 1, 0, "IntroViewHost", QStringLiteral("Made by commands"));
}

QUrl IntroViewHost::qmlComponentUrl() const { return orvantaComponentUrl(QStringLiteral("IntroView")); }

// The view passes itself as a plain QObject pointer, and the cast is needed because this method is
// const.
QVariantMap IntroViewHost::qmlProperties() const {
  return {{QStringLiteral("host"), QVariant::fromValue(static_cast<QObject *>(const_cast<IntroViewHost *>(this)))}};
}

// Takes the markdown constructor, so the page is not centered. The lambda captures `this` while
// the base is still being built, which works because the constructor only stores it.
MarkdownShowcaseView::MarkdownShowcaseView()
    : IntroViewHost(markdownShowcase(), ImageURL::builtin(BuiltinIcon::Text),
                    QCoreApplication::translate("MarkdownShowcaseView", "Close"), [this] { popSelf(); }) {}
