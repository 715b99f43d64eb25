// Permissions that other desktops make the user grant and Windows does not gate: accessibility
// access, full disk access, notifications and the microphone. The same onboarding and dictation
// code runs everywhere, so on Windows these are fixed answers: the permission service offers no
// permission step at all (`supported` false, every permission false, requests do nothing), and a
// microphone request is granted at once.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class MacosPermissionService : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool accessibilityGranted READ accessibilityGranted NOTIFY accessibilityGrantedChanged)
  Q_PROPERTY(bool fullDiskAccessGranted READ fullDiskAccessGranted NOTIFY fullDiskAccessGrantedChanged)
  Q_PROPERTY(bool notificationsGranted READ notificationsGranted NOTIFY notificationsGrantedChanged)
  Q_PROPERTY(bool notificationsSupported READ notificationsSupported CONSTANT)
  Q_PROPERTY(bool supported READ supported CONSTANT)

public:
  explicit MacosPermissionService(QObject *parent = nullptr);

  bool accessibilityGranted() const { return m_accessibilityGranted; }
  bool fullDiskAccessGranted() const { return m_fullDiskAccessGranted; }
  bool notificationsGranted() const { return m_notificationsGranted; }
  bool notificationsSupported() const { return m_notificationsSupported; }
  // Whether the permission steps apply on this desktop.
  bool supported() const;

  Q_INVOKABLE void requestAccessibility();
  Q_INVOKABLE void requestFullDiskAccess();
  Q_INVOKABLE void requestNotifications();

signals:
  void accessibilityGrantedChanged();
  void fullDiskAccessGrantedChanged();
  void notificationsGrantedChanged();

private:
  // Where permissions must be asked again and again, this polls them; never started here.
  QTimer m_pollTimer;
  bool m_accessibilityGranted = false;
  bool m_fullDiskAccessGranted = false;
  bool m_notificationsGranted = false;
  bool m_notificationsSupported = false;
};

// Asks for the microphone: `granted` is called once, before this returns, with true.
void requestMicrophoneAccess(std::function<void(bool)> granted);
