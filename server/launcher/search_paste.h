// What a paste into the launcher's search field puts there, the launcher window's part
// "Launcher.paste": one line, bounded, and a cut said in a toast.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QString>

class ApplicationContext;

class SearchPaste : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "anonymous")

public:
  explicit SearchPaste(ApplicationContext &context, QObject *parent = nullptr);

  // The search text holds at most this much of a paste: no query is longer, and the input lays out
  // and the root search matches what it holds at every key.
  static constexpr int kMaxSearchLength = 16384;
  // What a paste of the clipboard's text into the search input puts there, with `kept` of its
  // units staying around it: the text with line breaks as blanks, cut where the search text would
  // pass kMaxSearchLength, and the cut said in a toast. Empty when there is nothing to paste.
  Q_INVOKABLE QString searchText(int kept) const;

private:
  ApplicationContext &m_context;
};
