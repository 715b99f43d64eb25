// The sign-in overlay of an extension's OAuth authorisation: what covers the launcher window while
// the user signs in to a provider in the web browser. The extension API's OAuth service makes one
// host per request, installs it as the overlay controller's current overlay (which owns it from
// then on) and registers the request under its state; the window loads "OAuthOverlayView" with the
// host as "host".
//
//   asking   (success false)  openBrowser() opens the authorisation URL; abort() leaves
//   waiting  (waiting true)   openBrowser() was asked: the page went to the web browser, or no
//                             browser took it and the address is there to open by hand; asked
//                             again, it opens again; abort() leaves
//   success  (success true)   the window is shown; 2000 ms later the overlay goes, uncovering the
//                             command's view; abort() before that leaves as well
//
// abort() returns the launcher to its root view with an empty search, removes the overlay and
// cancels the pending request of the host's state, so that the waiting extension hears of it. A
// host replaced by a newer request's is deleted later; its request stays open for a redirect that
// may still come. The provider texts never change after construction.
//
// Only http and https authorisation URLs are opened: the URL comes from an extension, and opening
// anything else would run whatever handler the system has for it.
//
// GUI thread only.
#pragma once

#include "server/views/overlay_host.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <optional>
#include <string>

class ApplicationContext;

// One authorisation request of an extension, as the extension API's OAuth service receives it: the
// client the extension describes and the address to open. Texts are UTF-8.
struct OAuthRequest {
  std::string clientName;
  std::optional<std::string> clientId;
  std::string clientDescription;
  // The image value of the extension API (see extension_image_value.h).
  std::optional<QJsonObject> clientIcon;
  std::string url;
};

class OAuthOverlayHost : public OverlayHost {
  Q_OBJECT
  Q_PROPERTY(QString providerName READ providerName NOTIFY stateChanged)
  Q_PROPERTY(QString providerDescription READ providerDescription NOTIFY stateChanged)
  // The URL form of the provider icon's image; empty without one.
  Q_PROPERTY(QString providerIconSource READ providerIconSource NOTIFY stateChanged)
  Q_PROPERTY(bool success READ success NOTIFY stateChanged)
  Q_PROPERTY(bool waiting READ waiting NOTIFY stateChanged)
  // The web browser the page went to, by its name; empty while none took it.
  Q_PROPERTY(QString browserName READ browserName NOTIFY stateChanged)
  // The address a person may open by hand: the authorisation URL when it is a web address, else
  // empty (nothing else is ever opened, nor offered).
  Q_PROPERTY(QString webAddress READ webAddress CONSTANT)

public:
  // How long the success state shows before the overlay goes.
  static constexpr std::chrono::milliseconds kSuccessDuration{2000};

  // `context` is not owned and outlives the host.
  OAuthOverlayHost(ApplicationContext *context, const OAuthRequest &request, QObject *parent = nullptr);

  QString providerName() const { return m_providerName; }
  QString providerDescription() const { return m_providerDescription; }
  QString providerIconSource() const { return m_providerIconSource; }
  bool success() const { return m_success; }
  bool waiting() const { return m_waiting; }
  QString browserName() const { return m_browserName; }
  QString webAddress() const;
  QString authorizationUrl() const { return m_url; }
  // The "state" query item of the authorisation URL, under which the request waits.
  QString state() const { return m_state; }

  // Opens the authorisation URL with its default application and brings the default web browser
  // to the front; without a default web browser nothing opens. Either way the overlay waits from
  // then on, saying where the page went or that it is to be opened by hand.
  Q_INVOKABLE void openBrowser();
  // Copies webAddress to the clipboard; false when there is none or the clipboard refused it
  // (which a toast says).
  Q_INVOKABLE bool copyAddress();
  // Leaves the sign-in: the launcher goes back to its root view with an empty search, the overlay
  // goes and the pending request of this host's state is cancelled.
  Q_INVOKABLE bool abort() override;
  // The code arrived: shows the success state and the window, and removes the overlay after
  // kSuccessDuration.
  void showSuccess();

  // The single-shot timer of the success state, for tests that fire it.
  QTimer &successTimer() { return m_successTimer; }

signals:
  void stateChanged();

private:
  ApplicationContext *m_context;
  QString m_providerName;
  QString m_providerDescription;
  QString m_providerIconSource;
  QString m_url;
  QString m_state;
  bool m_success = false;
  bool m_waiting = false;
  QString m_browserName;
  QTimer m_successTimer; // dies with the host, so a removed host never removes a later overlay
};

// Registers OAuthOverlayHost with the QML module "Orvanta" 1.0; QML never creates one.
void registerOAuthQmlTypes();
