// "extensionPages" in the QML tests: the hosts of the pages a command shows besides its rendered
// views, made as the program makes them. Intro hosts of both forms pushed on the launcher of
// "launcherFixture"; a crash page's properties; and sign-ins started through the extension API's
// OAuth service, which puts its overlay host on the launcher's overlay controller and waits for
// the provider's redirect, which a test sends as an "oauth" deep link through the router.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

class LauncherFixture;

// The host types the pages bind to, registered as the server does; before any engine imports the
// module.
void registerExtensionPagesQmlTypes();
class ExtOAuthService;

class ExtensionPagesFixture : public QObject {
  Q_OBJECT

public:
  ExtensionPagesFixture(LauncherFixture &launcher, QObject *parent);
  ~ExtensionPagesFixture() override;

  // An IntroViewHost pushed on the launcher: the card, with the built-in Stars icon.
  Q_INVOKABLE QObject *pushIntroCard(const QString &title, const QString &description);
  // The page form, with the built-in Stars icon above `markdown`.
  Q_INVOKABLE QObject *pushIntroPage(const QString &markdown);
  // What the crash page of `crashText` hands "MarkdownDetailView".
  Q_INVOKABLE QVariantMap crashPageProperties(const QString &crashText) const;

  // An authorisation request of a running extension for a provider, whose URL carries `state`;
  // `icon` is a built-in icon name, or empty for none.
  Q_INVOKABLE void requestSignIn(const QString &name, const QString &description, const QString &icon,
                                 const QString &state);
  // The redirect "orvanta://oauth?code=…&state=…" through the deep-link router.
  Q_INVOKABLE bool redirect(const QString &state, const QString &code);
  // The interval of the current overlay's success timer, or -1 while it does not run.
  Q_INVOKABLE int successDelay() const;
  // Lets the success time of the current overlay run out.
  Q_INVOKABLE void elapseSuccess();
  // Whether a sign-in still waits under `state`.
  Q_INVOKABLE bool waiting(const QString &state) const;

private:
  LauncherFixture &m_launcher;
  std::unique_ptr<ExtOAuthService> m_oauth;
};
