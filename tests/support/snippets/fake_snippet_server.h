// A snippet server for tests: it records every call as a line and emits the server's signals when
// the test says a keyword was typed, Backspace was pressed after an expansion, or the server is
// ready. Whether it runs and where pasting starts are the test's to set.
//
// Lines: "add <keyword> word|plain", "remove <keyword>", "clear",
// "expand <text> erase=<n> delay=<ms> terminal=<0|1> left=<n> paste=<0|1>", "undo erase=<n> <text>".
//
// GUI thread only.
#pragma once

#include "server/snippets/abstract_snippet_server.h"

#include <string>
#include <vector>

namespace testsupport {

class FakeSnippetServer : public AbstractSnippetServer {
  Q_OBJECT

public:
  void addKeyword(const SnippetKeyword &keyword) override;
  void removeKeyword(const std::string &keyword) override;
  void clear() override;
  void expand(const std::string &text, int backspaces, int delayMs, bool terminal, int cursorMovesLeft,
              bool usePaste) override;
  void undo(int backspaces, const std::string &text) override;
  bool usesPaste(int length) const override { return length > pasteThreshold; }
  bool isRunning() const override { return running; }

  // As the platform's hook would report them.
  void typeKeyword(const std::string &keyword) { emit keywordTriggered(keyword); }
  void pressBackspace(const std::string &keyword) { emit undoTriggered(keyword); }
  void becomeReady() { emit ready(); }

  bool running = true;
  int pasteThreshold = 100; // longer texts are pasted, as on Windows
  std::vector<std::string> calls;
};

} // namespace testsupport
