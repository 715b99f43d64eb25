// The platform's side of typed snippet expansion: a keyboard watcher that reports when the user
// has typed a registered keyword in any program, and that erases the keyword and types or pastes
// its expansion when asked. The snippet service keeps its keyword list in step with the store and
// answers its signals; it never sees a key itself.
//
// A keyword registered as a word triggers only once a blank or a punctuation character follows
// it; any other triggers on its last character. Right after an expansion, one Backspace reports
// undoTriggered instead, and the service has the server put the keyword back.
//
// The signals arrive on the GUI thread (a server whose watcher runs on a thread of its own posts
// them there). ready comes once, on the first event-loop turn after the server was made, whether
// or not its watcher could start. Every operation is called on the GUI thread.
#pragma once

#include <QObject>

#include <string>

struct SnippetKeyword {
  std::string keyword; // UTF-8, compared byte for byte
  bool expandAsWord = false;

  bool operator==(const SnippetKeyword &) const = default;
};

class AbstractSnippetServer : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // Registers the keyword, replacing an entry with the same text.
  virtual void addKeyword(const SnippetKeyword &keyword) = 0;
  virtual void removeKeyword(const std::string &keyword) = 0;
  // Forgets what was typed so far, the last expansion and a pending undo.
  virtual void clear() = 0;
  // Presses Backspace `backspaces` times, then pastes (the caller has put the text on the
  // clipboard) or types `text`, then presses Left `cursorMovesLeft` times. Counts are characters.
  virtual void expand(const std::string &text, int backspaces, int delayMs, bool terminal, int cursorMovesLeft,
                      bool usePaste) = 0;
  // Presses Backspace `backspaces` times, then types `text`.
  virtual void undo(int backspaces, const std::string &text) = 0;
  // Whether an expansion of `length` UTF-16 units goes through the clipboard.
  virtual bool usesPaste(int length) const = 0;
  // Whether the keyboard watcher is installed.
  virtual bool isRunning() const = 0;

signals:
  void keywordTriggered(const std::string &trigger);
  void undoTriggered(const std::string &trigger);
  void ready();
};

// The server of a platform without a keyboard watcher: keywords are accepted and never trigger,
// nothing is ever typed, and it reports that it does not run. ready still comes once.
class NullSnippetServer : public AbstractSnippetServer {
  Q_OBJECT

public:
  explicit NullSnippetServer(QObject *parent = nullptr);

  void addKeyword(const SnippetKeyword &) override {}
  void removeKeyword(const std::string &) override {}
  void clear() override {}
  void expand(const std::string &, int, int, bool, int, bool) override {}
  void undo(int, const std::string &) override {}
  bool usesPaste(int) const override { return false; }
  bool isRunning() const override { return false; }
};
