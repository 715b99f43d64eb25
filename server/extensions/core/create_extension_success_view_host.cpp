#include "server/extensions/core/create_extension_success_view_host.h"

#include "server/apps/app_actions.h"
#include "server/apps/app_service.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"

#include "build_info.h"

#include <QVariantMap>

namespace {

constexpr const char *kCreatedPageContext = "CreateExtensionSuccessViewHost";
constexpr const char *kCreatedPageDocumentationUrl = build_info::extensionDocsUrl;

} // namespace

CreateExtensionSuccessViewHost::CreateExtensionSuccessViewHost(const QString &title, std::filesystem::path projectDir)
    : m_markdown(pageMarkdown(title, core::pathText(projectDir))), m_projectDir(std::move(projectDir)) {}

QString CreateExtensionSuccessViewHost::pageMarkdown(const QString &title, const QString &projectDir) {
  const QString cd = QStringLiteral("cd %1").arg(core::shellSingleQuoted(projectDir));
  const QString fence = core::markdownFence(cd);
  // Arguments are filled in one pass, so nothing in the title is read as a placeholder.
  return QCoreApplication::translate(kCreatedPageContext, "\n"
                                               "# Extension successfully created\n"
                                               "\n"
                                               "Your new extension %1 has been successfully created at %2.\n"
                                               "\n"
                                               "For commands from this extension to be picked up by Orvanta, you "
                                               "need to run your extension in development mode at least once:\n"
                                               "\n"
                                               "%3bash\n"
                                               "%4\n"
                                               "npm install\n"
                                               "npm run dev\n"
                                               "%3\n"
                                               "\n"
                                               "You can learn more about extension development in the [Orvanta "
                                               "documentation](%5).\n")
      .arg(core::markdownEscaped(title), core::markdownCodeSpan(projectDir), fence, cd,
           QString::fromLatin1(kCreatedPageDocumentationUrl));
}

void CreateExtensionSuccessViewHost::initialize() {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  ActionPanelSectionState *section = panel->addSection();
  const ApplicationContext *application = context();
  AppService *apps = application && application->services ? application->services->appService() : nullptr;
  if (apps) {
    const QString folder = core::pathText(m_projectDir);
    for (const ApplicationPtr &app : apps->findOpenersForMime(QStringLiteral("inode/directory")))
      section->addAction(std::make_shared<OpenAppAction>(
          app, QCoreApplication::translate(kCreatedPageContext, "Open in %1").arg(app->name()), QStringList{folder}));
  }
  setActions(std::move(panel));
}

QUrl CreateExtensionSuccessViewHost::qmlComponentUrl() const {
  return orvantaComponentUrl(QStringLiteral("MarkdownDetailView"));
}

QVariantMap CreateExtensionSuccessViewHost::qmlProperties() const { return {{QStringLiteral("markdown"), m_markdown}}; }
