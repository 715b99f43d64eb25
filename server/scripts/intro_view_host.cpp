// The intro card or page; see the header.
#include "server/scripts/intro_view_host.h"

#include "server/launcher/action_panel_state.h"
#include "server/launcher/action_panel_view.h"
#include "server/launcher/actions.h"
#include "server/markdown/markdown_showcase.h"

// The centred card: title and description are kept apart and m_introMarkdown stays empty.
IntroViewHost::IntroViewHost(QString title, QString description, ImageURL icon, QString actionTitle, Callback callback)
    : m_centered(true), m_title(std::move(title)), m_description(std::move(description)), m_icon(std::move(icon)),
      m_actionTitle(std::move(actionTitle)), m_callback(std::move(callback)) {}

IntroViewHost::IntroViewHost(const QString &markdown, ImageURL icon, QString actionTitle, Callback callback)
    : m_centered(false), m_icon(std::move(icon)), m_actionTitle(std::move(actionTitle)),
      m_callback(std::move(callback)) {
  // Reads m_icon because the parameter has already been moved from. The markdown is joined on
  // after arg() has run, so a "%1" inside it stays as written.
  m_introMarkdown = QStringLiteral("![](%1)\n\n").arg(m_icon.toUrl().toString() +
                                                      QStringLiteral("&raycast-width=50&raycast-height=50")) +
                    markdown;
}

void IntroViewHost::initialize() {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  // The panel's one action gets its own copy of the callback; the host keeps the original.
  panel->addSection()->addAction(std::make_shared<StaticAction>(m_actionTitle, m_icon, m_callback));
  setActions(std::move(panel));
}

QUrl IntroViewHost::qmlComponentUrl() const { return orvantaComponentUrl(QStringLiteral("IntroView")); }

QVariantMap IntroViewHost::qmlProperties() const {
  // The property map needs a plain QObject pointer, hence the cast out of this const method.
  return {{QStringLiteral("host"), QVariant::fromValue(static_cast<QObject *>(const_cast<IntroViewHost *>(this)))}};
}

// The lambda is only stored during construction; popSelf() runs when the action does.
MarkdownShowcaseView::MarkdownShowcaseView()
    : IntroViewHost(markdownShowcase(), ImageURL::builtin(BuiltinIcon::Text),
                    QCoreApplication::translate("MarkdownShowcaseView", "Close"), [this] { popSelf(); }) {}
