// Typed snippet expansion on Windows. A low-level keyboard hook on a thread of its own watches
// what the user types in any program, keeps the last 32 bytes of it and reports a keyword the
// text ends with; expand and undo then erase and type through SendInput. The hook never blocks or
// alters the user's typing, and ignores input marked as the program's own, so neither it nor the
// global shortcut hook reacts to what it types.
//
// Keywords are matched longest first, byte for byte. Moving the caret (arrows, Home, End, the
// Page keys) or Escape forgets what was typed; Backspace takes back one byte, with a modifier all
// of them. A chord (Win, or exactly one of Control and Alt) types nothing and keeps the text.
//
// The operations run on the GUI thread, the hook on its own; one mutex guards the keyword list,
// the typed text and the undo state, and matches are posted to the GUI thread.
#pragma once

#include "server/snippets/abstract_snippet_server.h"

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class WindowsSnippetServer : public AbstractSnippetServer {
  Q_OBJECT

public:
  static constexpr std::size_t kBufferBytes = 32;
  // Longer expansions go through the clipboard.
  static constexpr int kMaxTypedLength = 100;
  static constexpr int kModifierWaitMs = 500;

  explicit WindowsSnippetServer(QObject *parent = nullptr);
  ~WindowsSnippetServer() override;

  void addKeyword(const SnippetKeyword &keyword) override;
  void removeKeyword(const std::string &keyword) override;
  void clear() override;
  void expand(const std::string &text, int backspaces, int delayMs, bool terminal, int cursorMovesLeft,
              bool usePaste) override;
  void undo(int backspaces, const std::string &text) override;
  bool usesPaste(int length) const override { return length > kMaxTypedLength; }
  bool isRunning() const override { return m_running.load(); }

  // For tests: what was typed since the text was last forgotten.
  std::string typedBuffer() const;

private:
  friend struct SnippetHookAccess;

  void hookThreadMain(std::shared_ptr<std::promise<bool>> installed);
  // Called on the hook thread.
  void handleKeyDown(unsigned virtualKey, const std::string &typed, bool chord);
  void handleKeyUp(unsigned virtualKey);

  mutable std::mutex m_mutex;
  std::vector<SnippetKeyword> m_keywords; // longest first
  std::string m_buffer;
  std::optional<std::string> m_lastExpansion;
  bool m_undoArmed = false;

  std::thread m_hookThread;
  unsigned long m_hookThreadId = 0;
  std::atomic<bool> m_running{false};
};
