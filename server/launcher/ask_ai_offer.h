// Whether the launcher offers "Ask AI" for the root search text, the launcher window's part
// "Launcher.askAI": at the root, with text typed, while no selection's argument fields take Tab
// and the start-up's answer says Quick AI can run; and Tab, which then opens Quick AI with the text.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>

class AbstractAskAIAvailability;
class ArgumentFields;
class NavigationController;

class AskAIOffer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "anonymous")
  Q_PROPERTY(bool offered READ offered NOTIFY offeredChanged)
  Q_PROPERTY(QVariantList tokens READ tokens CONSTANT)

public:
  // Not offered while `fields` are active: Tab is theirs.
  AskAIOffer(NavigationController &navigation, const ArgumentFields &fields, QObject *parent = nullptr);

  // Follows the search text from now on, and reads the answer once.
  void follow();
  // Installed by the start-up; without one Ask AI is never offered.
  void setAvailability(std::shared_ptr<const AbstractAskAIAvailability> availability);
  // Re-reads the answer; the start-up runs it when models, configuration or root items change.
  void updateAvailability();
  // Decides again, for the current search text (the window's root or fields changed).
  void update();

  bool offered() const { return m_offered; }
  // The key that asks, as the search bar draws it.
  QVariantList tokens() const;
  // Tab at the root with a query opens Quick AI with it; nothing while Ask AI is not offered
  // (no model, another view, or a selection whose arguments Tab goes to).
  void run();

signals:
  void offeredChanged();

private:
  bool offeredFor(const QString &searchText) const;
  void setOffered(bool value);

  NavigationController &m_navigation;
  const ArgumentFields &m_fields;
  std::shared_ptr<const AbstractAskAIAvailability> m_availability;
  bool m_available = false;
  bool m_offered = false;
};
